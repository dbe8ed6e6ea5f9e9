// OpenGL entry points beyond 1.1, loaded at run time through the context's loader.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace renderer::detail {

// X(type, name)
#define RENDERER_GL_FUNCTIONS(X)                                   \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)               \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)       \
  X(PFNGLBLENDCOLORPROC, glBlendColor)                             \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                       \
  X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                             \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                             \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                             \
  X(PFNGLBUFFERDATAPROC, glBufferData)                             \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                       \
  X(PFNGLCREATESHADERPROC, glCreateShader)                         \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                         \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                       \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                           \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                 \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                         \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                       \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                         \
  X(PFNGLDETACHSHADERPROC, glDetachShader)                         \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                           \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                         \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)               \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                       \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                             \
  X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)               \
  X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                 \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)             \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                               \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                             \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                 \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)   \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)

// One pointer member per entry of RENDERER_GL_FUNCTIONS, 33 in list order; every member starts as
// nullptr, so an entry point that was never loaded reads as null rather than as an indeterminate
// value.
struct GlFunctions {
// The X-macro turns each (type, name) pair into a default-initialised member, e.g.
// X(PFNGLBINDBUFFERPROC, glBindBuffer) becomes "PFNGLBINDBUFFERPROC glBindBuffer = nullptr;"; it
// is undefined right after use so the helper name does not reach files including this header.
#define RENDERER_GL_MEMBER(type, name) type name = nullptr;
  // Adding a pair to the list above is enough to add the member here, because the list is the only
  // source of the member declarations.
  RENDERER_GL_FUNCTIONS(RENDERER_GL_MEMBER)
#undef RENDERER_GL_MEMBER

  // false when an entry point is missing.
  bool load(void* (*getProcAddress)(const char* name));
};

}  // namespace renderer::detail
