#pragma once

// Starts and stops the renderer on the launcher's window, and holds the one UI shader program.

#include "core/Singleton.h"

#include <bgfx/bgfx.h>
#include <bgfx/embedded_shader.h>

class RenderContext : public tavlib::singleton<RenderContext>
{
public:
    // Initialises the renderer on the window of the process-wide window context; throws
    // std::runtime_error "Failed to initialize BGFX!" when no back-end starts.
    RenderContext();
    ~RenderContext() override;
};

// "vs_velmira_imgui" and "fs_velmira_imgui" for the OpenGL and no-op back-ends.
extern const bgfx::EmbeddedShader g_uiShaders[];

void CreateUiProgram();
bgfx::ProgramHandle GetUiProgram();
bgfx::UniformHandle GetUiTextureUniform();
void DestroyUiProgram();
