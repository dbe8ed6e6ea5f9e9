// A GLX context on an X11 window that someone else created (GLFW with no client API).
#pragma once

#include <cstdint>

namespace renderer::detail {

class GlxSurface {
 public:
  GlxSurface() = default;
  GlxSurface(const GlxSurface&) = delete;
  GlxSurface& operator=(const GlxSurface&) = delete;
  ~GlxSurface();

  // display: an open Display* or nullptr to open the default one; window: the X11 Window id.
  bool create(void* display, uintptr_t window);
  void destroy();
  // Makes the context current on this thread when it is not (someone else may have switched).
  void makeCurrent();
  // Presents the back buffer. The first swap is checked for X errors.
  bool swap();
  static void* getProcAddress(const char* name);

 private:
  struct Impl;
  Impl* m_impl = nullptr;
};

}  // namespace renderer::detail
