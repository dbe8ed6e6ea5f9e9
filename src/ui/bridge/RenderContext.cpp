/*
 * Owns the bgfx lifetime and the program used for UI draws. Constructing a RenderContext starts
 * bgfx on the current window and destroying it shuts bgfx down. CreateUiProgram must run after
 * that start, and DestroyUiProgram before the shutdown.
 */
#include "ui/bridge/RenderContext.h"

#include "ui/window/WindowContext.h"

#include <stdexcept>

namespace
{
// UINT16_MAX is bgfx's invalid handle, which marks the program and uniform as not yet created.
bgfx::ProgramHandle g_uiProgram{UINT16_MAX};
bgfx::UniformHandle g_uiTextureUniform{UINT16_MAX};
} // namespace

RenderContext::RenderContext()
{
    WindowContext* window = WindowContext::instance;

    bgfx::PlatformData platformData;
    platformData.ndt = nullptr;
    platformData.nwh = nullptr;
    platformData.context = nullptr;
    platformData.backBuffer = nullptr;
    platformData.backBufferDS = nullptr;
    if (window != nullptr)
    {
        platformData.nwh = window->GetNativeWindow();
        platformData.ndt = window->GetDeviceContext();
    }

    bgfx::Init init;
    // RendererType::Count lets bgfx pick the renderer for the platform.
    init.type = bgfx::RendererType::Count;
    init.platformData = platformData;
    if (window != nullptr && window->windowData)
    {
        init.resolution.width = static_cast<uint32_t>(window->windowData->width);
        init.resolution.height = static_cast<uint32_t>(window->windowData->height);
    }
    init.resolution.reset = BGFX_RESET_TRANSPARENT_BACKBUFFER;
    // Lets the CPU run at most two frames ahead of the GPU.
    init.resolution.maxFrameLatency = 2;

    if (!bgfx::init(init))
        throw std::runtime_error("Failed to initialize BGFX!"); // the base clears the instance
}

RenderContext::~RenderContext()
{
    bgfx::shutdown();
}

void CreateUiProgram()
{
    // Needs bgfx started, because the shader variant is chosen by the running renderer type. The
    // true argument makes the program destroy its shaders with it.
    const bgfx::RendererType::Enum type = bgfx::getRendererType();
    const bgfx::ShaderHandle fragment = bgfx::createEmbeddedShader(g_uiShaders, type, "fs_velmira_imgui");
    const bgfx::ShaderHandle vertex = bgfx::createEmbeddedShader(g_uiShaders, type, "vs_velmira_imgui");
    g_uiProgram = bgfx::createProgram(vertex, fragment, true);
    g_uiTextureUniform = bgfx::createUniform("g_AttribLocationTex", bgfx::UniformType::Sampler, 1);
}

bgfx::ProgramHandle GetUiProgram()
{
    return g_uiProgram;
}

bgfx::UniformHandle GetUiTextureUniform()
{
    return g_uiTextureUniform;
}

void DestroyUiProgram()
{
    // Skipped while the program was never created.
    if (g_uiProgram.idx != UINT16_MAX)
        bgfx::destroy(g_uiProgram);
}
