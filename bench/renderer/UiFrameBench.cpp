// CPU cost of one UI-like frame at 1034 x 571: a full-window textured quad, 300 small textured
// quads and 2,000 glyph-sized quads, 41 submits in all. Measured on the no-op back-end, on the
// OpenGL back-end, and as the same frame's GL calls written directly (the floor). The figures
// that matter are the ratios printed at the end: library over raw GL.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include "../../lib/renderer/tests/ShaderBlob.h"
#include "bgfx/bgfx.h"
#include "bgfx/embedded_shader.h"
#include "bx/math.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3native.h>

namespace
{

constexpr int kW = 1034, kH = 571;

// One vertex as both back-ends read it: 16 bytes of floats then four colour bytes, 20 bytes with
// no padding, which the raw path's attribute offsets 0, 8 and 16 and the library's vertex layout
// both depend on.
struct UiVertex
{
    float x, y, u, v;
    uint8_t r, g, b, a;
};

// The frame's geometry: batches of quads, each batch one submit.
struct Batch
{
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
};

// Builds the batches in submit order, one full-window quad in its own batch, then ten batches of
// 30 small quads, then glyph batches of up to 67 quads until 2,000 glyphs are placed: 1 + 10 + 30
// = 41 batches, 2,301 quads, 9,204 vertices and 13,806 indices per frame.
std::vector<Batch> makeFrame()
{
    std::vector<Batch> batches;
    auto addQuad = [](Batch& b, float x, float y, float w, float h)
    {
        // Indices are local to the batch, so each quad starts at the batch's current vertex count:
        // the third quad of a batch gets base 8.
        const uint32_t base = uint32_t(b.vertices.size());
        b.vertices.push_back({x, y, 0, 0, 255, 255, 255, 255});
        b.vertices.push_back({x + w, y, 1, 0, 255, 255, 255, 255});
        b.vertices.push_back({x + w, y + h, 1, 1, 255, 255, 255, 255});
        b.vertices.push_back({x, y + h, 0, 1, 255, 255, 255, 200});
        // The two triangles 0-1-2 and 0-2-3 cover the quad without a shared-edge gap.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            b.indices.push_back(base + i);
    };
    batches.emplace_back();
    addQuad(batches.back(), 0, 0, kW, kH);
    for (int s = 0; s < 10; ++s)
    {
        batches.emplace_back();
        // The x offset wraps at kW - 40 = 994, but with at most 300 quads the largest value is 299
        // * 3 = 897, so here it never wraps; rows sit 50 pixels apart.
        for (int q = 0; q < 30; ++q)
            addQuad(batches.back(), float((s * 30 + q) * 3 % (kW - 40)), float(s * 50), 32, 32);
    }
    for (int s = 0; s < 30; ++s)
    {
        batches.emplace_back();
        // The count guard trims the last batch: 29 * 67 = 1,943 glyphs before it, so it takes only
        // 57 quads and the total stops at exactly 2,000.
        for (int g = 0; g < 67 && s * 67 + g < 2000; ++g)
            addQuad(batches.back(), float(g * 14), float(s * 18), 9, 14);
    }
    return batches;
}

const std::vector<Batch>& frameGeometry()
{
    // Built on the first call and shared by every back-end and every iteration after it, so
    // geometry generation is never part of the timed work.
    static const std::vector<Batch> frame = makeFrame();
    return frame;
}

bool haveDisplay()
{
    const char* d = std::getenv("DISPLAY");
    // A set but empty DISPLAY counts as no display, so the windowed benchmarks skip instead of
    // failing inside GLFW.
    return d != nullptr && *d != '\0';
}

// The frame buffer a context draws into: what the GL driver fills and clears each frame.
struct FrameBufferBits
{
    // The -1 defaults survive whenever a run or the probe never reaches a current context, and the
    // reporter then prints them as they are.
    GLint red = -1, green = -1, blue = -1, alpha = -1, depth = -1, stencil = -1;
};

FrameBufferBits currentBits()
{
    FrameBufferBits b;
    // Each query reads the context current on the calling thread, so the caller must make sure the
    // intended context is current first.
    glGetIntegerv(GL_RED_BITS, &b.red);
    glGetIntegerv(GL_GREEN_BITS, &b.green);
    glGetIntegerv(GL_BLUE_BITS, &b.blue);
    glGetIntegerv(GL_ALPHA_BITS, &b.alpha);
    glGetIntegerv(GL_DEPTH_BITS, &b.depth);
    glGetIntegerv(GL_STENCIL_BITS, &b.stencil);
    return b;
}

// Written by the windowed runs and read only by the reporter after all runs, so a skipped run
// leaves its side at -1.
FrameBufferBits g_libraryBits, g_rawBits;

// ---- Through the library ------------------------------------------------------------------------

void libraryFrame(bgfx::ProgramHandle program, bgfx::UniformHandle sampler, bgfx::TextureHandle tex,
                  const bgfx::VertexLayout& layout)
{
    // Resetting the view each frame puts it in the same state every iteration, whatever the
    // previous frame left behind.
    bgfx::resetView(0);
    bgfx::setViewMode(0, bgfx::ViewMode::Sequential);
    bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL, 0, 1.0f, 0);
    bgfx::setViewRect(0, 0, 0, kW, kH);
    bgfx::setViewScissor(0, 0, 0, kW, kH);
    // Touching the view makes the library clear it even if every batch below were skipped.
    bgfx::touch(0);
    float proj[16];
    // Depth range follows the back-end's caps, so the same pixel-space projection works on the
    // no-op and the OpenGL back-ends.
    bx::mtxOrtho(proj, 0, kW, kH, 0, 0, 1000, 0, bgfx::getCaps()->homogeneousDepth, bx::Handedness::Left);
    bgfx::setViewTransform(0, nullptr, proj);
    for (const Batch& b : frameGeometry())
    {
        const uint32_t n = uint32_t(b.vertices.size()), m = uint32_t(b.indices.size());
        // A batch that no longer fits in the frame's transient buffers is dropped rather than
        // partly drawn; the largest batch asks for 268 vertices and 402 indices.
        if (bgfx::getAvailTransientVertexBuffer(n, layout) != n ||
            bgfx::getAvailTransientIndexBuffer(m, true) != m)
            continue;
        bgfx::TransientVertexBuffer tvb;
        bgfx::TransientIndexBuffer tib;
        bgfx::allocTransientVertexBuffer(&tvb, n, layout);
        // The true flag asks for 32-bit indices, matching the uint32_t indices copied in right
        // after.
        bgfx::allocTransientIndexBuffer(&tib, m, true);
        std::memcpy(tvb.data, b.vertices.data(), tvb.size);
        std::memcpy(tib.data, b.indices.data(), tib.size);
        // UINT32_MAX as flags keeps the sampler settings the texture was created with.
        bgfx::setTexture(0, sampler, tex, UINT32_MAX);
        bgfx::setState(0x010000000656500FULL, 0);
        bgfx::setIndexBuffer(&tib);
        bgfx::setVertexBuffer(0, &tvb);
        // Discarding all state after the submit means each batch sets texture, state and buffers
        // afresh, as the loop does.
        bgfx::submit(0, program, 0, BGFX_DISCARD_ALL);
    }
    bgfx::frame(false);
}

void runLibrary(benchmark::State& state, bool withWindow)
{
    GLFWwindow* window = nullptr;
    bgfx::Init init;
    init.resolution.width = kW;
    init.resolution.height = kH;
    init.resolution.reset = BGFX_RESET_TRANSPARENT_BACKBUFFER;
    if (withWindow)
    {
        if (!haveDisplay() || !glfwInit())
        {
            state.SkipWithError("no X display");
            return;
        }
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        window = glfwCreateWindow(kW, kH, "bench", nullptr, nullptr);
        // GLFW made no context here, so the library creates its own GL context on this native
        // window.
        init.platformData.nwh = reinterpret_cast<void*>(uintptr_t(glfwGetX11Window(window)));
        init.platformData.ndt = glfwGetX11Display();
    }
    else
    {
        init.type = bgfx::RendererType::Noop;
    }
    // The windowed run is skipped unless the library actually picked OpenGL, so its figure can
    // only be compared with the raw-GL floor.
    if (!bgfx::init(init) || (withWindow && bgfx::getRendererType() != bgfx::RendererType::OpenGL))
    {
        state.SkipWithError("renderer did not start the asked back-end");
        bgfx::shutdown();
        if (window)
            glfwDestroyWindow(window);
        return;
    }
    const auto vs = renderer_test::makeShaderBlob('V', 1, 2, renderer_test::kVertexGlsl);
    const auto fs =
        renderer_test::makeShaderBlob('F', 2, 3, renderer_test::kFragmentGlsl, {{"s_tex", 0x30, 1}});
    const bgfx::ProgramHandle program =
        withWindow ? bgfx::createProgram(bgfx::createShader(bgfx::copy(vs.data(), uint32_t(vs.size()))),
                                         bgfx::createShader(bgfx::copy(fs.data(), uint32_t(fs.size()))), true)
                   : bgfx::createProgram(bgfx::createShader(bgfx::makeRef(bgfx::kNoopShaderBlob, 10)),
                                         bgfx::createShader(bgfx::makeRef(bgfx::kNoopShaderBlob, 10)), true);
    const bgfx::UniformHandle sampler = bgfx::createUniform("s_tex", bgfx::UniformType::Sampler);
    // A flat 64 x 64 RGBA8 texture of 16,384 bytes, the same size and contents as the raw path's
    // texture.
    std::vector<uint8_t> texels(64 * 64 * 4, 180);
    const bgfx::TextureHandle tex = bgfx::createTexture2D(64, 64, false, 1, bgfx::TextureFormat::RGBA8, 0,
                                                          bgfx::copy(texels.data(), uint32_t(texels.size())));
    bgfx::VertexLayout layout;
    layout.begin()
        .add(bgfx::Attrib::Position, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, true)
        .end();
    libraryFrame(program, sampler, tex, layout); // warm-up: uploads, shader compile
    if (withWindow)
        g_libraryBits = currentBits(); // the library's context is current on this thread
    for (auto _ : state)
        libraryFrame(program, sampler, tex, layout);
    bgfx::destroy(tex);
    bgfx::destroy(program);
    bgfx::shutdown();
    if (window)
        glfwDestroyWindow(window);
}

void BM_NoopFrame(benchmark::State& state)
{
    runLibrary(state, false);
}
void BM_GlFrame(benchmark::State& state)
{
    runLibrary(state, true);
}

// ---- The same frame in raw GL (the floor) -------------------------------------------------------

// clang-format off
#define RAW_GL(X)                                                                                          \
  X(PFNGLGENBUFFERSPROC, glGenBuffers) X(PFNGLBINDBUFFERPROC, glBindBuffer) X(PFNGLBUFFERDATAPROC, glBufferData) \
  X(PFNGLCREATESHADERPROC, glCreateShader) X(PFNGLSHADERSOURCEPROC, glShaderSource)                        \
  X(PFNGLCOMPILESHADERPROC, glCompileShader) X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                    \
  X(PFNGLATTACHSHADERPROC, glAttachShader) X(PFNGLLINKPROGRAMPROC, glLinkProgram)                          \
  X(PFNGLUSEPROGRAMPROC, glUseProgram) X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                  \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)    \
  X(PFNGLUNIFORM1IPROC, glUniform1i) X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture) X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                    \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)
// clang-format on

struct RawGl
{
// Each entry of the list becomes a function pointer member that starts out null.
#define RAW_MEMBER(type, name) type name = nullptr;
    RAW_GL(RAW_MEMBER)
#undef RAW_MEMBER
    bool load()
    {
// Loading resolves every entry by name through GLFW, which needs a current context; load reports
// success from three of the pointers only.
#define RAW_LOAD(type, name) name = reinterpret_cast<type>(glfwGetProcAddress(#name));
        RAW_GL(RAW_LOAD)
#undef RAW_LOAD
        return glGenBuffers && glBlendFuncSeparate && glUniformMatrix4fv;
    }
};

// The frame buffer bits of the library's context on this display, read once from a context made
// as runLibrary makes it (the raw peer runs first, and both must not be alive at once).
FrameBufferBits probeLibraryBits()
{
    // Computed once per process on first use; later calls return the same bits without making
    // another context.
    static const FrameBufferBits bits = []
    {
        FrameBufferBits b;
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* window = glfwCreateWindow(kW, kH, "bench probe", nullptr, nullptr);
        // Restoring default hints keeps the hidden, no-API hints from reaching windows created
        // later.
        glfwDefaultWindowHints();
        if (window == nullptr)
            return b;
        bgfx::Init init;
        init.resolution.width = kW;
        init.resolution.height = kH;
        init.platformData.nwh = reinterpret_cast<void*>(uintptr_t(glfwGetX11Window(window)));
        init.platformData.ndt = glfwGetX11Display();
        if (bgfx::init(init))
        {
            b = currentBits();
            bgfx::shutdown();
        }
        glfwDestroyWindow(window);
        return b;
    }();
    return bits;
}

// Renders the same 41 batches with hand-written GL calls in a context matching the library's frame
// buffer, to set the floor the library is compared with.
void BM_RawGlFrame(benchmark::State& state)
{
    if (!haveDisplay() || !glfwInit())
    {
        state.SkipWithError("no X display");
        return;
    }
    // The frame buffer the library's context has (read from one made as the library makes it), so
    // that both sides clear and fill the same buffers whatever configs the display offers.
    const FrameBufferBits want = probeLibraryBits();
    // GLFW treats -1 as GLFW_DONT_CARE, so a failed probe leaves alpha, depth and stencil free
    // rather than forcing zero.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_ALPHA_BITS, want.alpha);
    glfwWindowHint(GLFW_DEPTH_BITS, want.depth);
    glfwWindowHint(GLFW_STENCIL_BITS, want.stencil);
    GLFWwindow* window = glfwCreateWindow(kW, kH, "bench raw", nullptr, nullptr);
    if (window == nullptr)
    {
        state.SkipWithError("no GL window");
        return;
    }
    glfwMakeContextCurrent(window);
    // With swap interval 0 the buffer swap does not wait for the display, so the timing holds only
    // the frame's own work.
    glfwSwapInterval(0);
    // Recorded so the reporter can show whether the two contexts really ended up with the same
    // buffers.
    g_rawBits = currentBits();
    RawGl gl;
    if (!gl.load())
    {
        state.SkipWithError("GL entry points missing");
        glfwDestroyWindow(window);
        return;
    }
    const std::string vsSrc = std::string("#version 120\n") + renderer_test::kVertexGlsl;
    const std::string fsSrc = std::string("#version 120\n") + renderer_test::kFragmentGlsl;
    const GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER), fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
    const char* v = vsSrc.c_str();
    const char* f = fsSrc.c_str();
    gl.glShaderSource(vs, 1, &v, nullptr);
    gl.glShaderSource(fs, 1, &f, nullptr);
    gl.glCompileShader(vs);
    gl.glCompileShader(fs);
    const GLuint prog = gl.glCreateProgram();
    gl.glAttachShader(prog, vs);
    gl.glAttachShader(prog, fs);
    gl.glLinkProgram(prog);
    GLuint buffers[2];
    gl.glGenBuffers(2, buffers);
    GLuint tex;
    std::vector<uint8_t> texels(64 * 64 * 4, 180);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter uses mipmaps, which this single-level texture lacks, so without
    // this it would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    float proj[16];
    // Passing true selects the -1 to 1 depth range that OpenGL clip space uses.
    bx::mtxOrtho(proj, 0, kW, kH, 0, 0, 1000, 0, true, bx::Handedness::Left);
    const GLint aPos = gl.glGetAttribLocation(prog, "a_position"),
                aTex = gl.glGetAttribLocation(prog, "a_texcoord0"),
                aCol = gl.glGetAttribLocation(prog, "a_color0");
    const GLint uVp = gl.glGetUniformLocation(prog, "u_viewProj"),
                uTex = gl.glGetUniformLocation(prog, "s_tex");

    // One frame: the geometry of every batch into one buffer pair, then one draw per batch.
    std::vector<uint8_t> vbytes, ibytes;
    std::vector<std::pair<size_t, size_t>> draws; // index offset bytes, count
    for (const Batch& b : frameGeometry())
    {
        // Indices are rebased by the vertices already gathered so one buffer pair serves every
        // draw: the first small-quad batch gets base 4 and its first index 0 becomes 4.
        const uint32_t base = uint32_t(vbytes.size() / sizeof(UiVertex));
        // Offsets are in bytes of the index buffer: that batch starts at 6 indices * 4 bytes = 24
        // with a count of 180.
        draws.emplace_back(ibytes.size(), b.indices.size());
        vbytes.insert(vbytes.end(), reinterpret_cast<const uint8_t*>(b.vertices.data()),
                      reinterpret_cast<const uint8_t*>(b.vertices.data() + b.vertices.size()));
        for (uint32_t i : b.indices)
        {
            const uint32_t idx = i + base;
            ibytes.insert(ibytes.end(), reinterpret_cast<const uint8_t*>(&idx),
                          reinterpret_cast<const uint8_t*>(&idx) + 4);
        }
    }
    auto rawFrame = [&]
    {
        glViewport(0, 0, kW, kH);
        glEnable(GL_SCISSOR_TEST); // the library's view scissor: the whole window
        glScissor(0, 0, kW, kH);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // Both buffers are reuploaded each frame, matching the library's per-frame transient
        // uploads.
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vbytes.size()), vbytes.data(), GL_STREAM_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ibytes.size()), ibytes.data(), GL_STREAM_DRAW);
        glEnable(GL_BLEND);
        gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glUseProgram(prog);
        gl.glUniformMatrix4fv(uVp, 1, GL_FALSE, proj);
        // Tying the sampler to unit 0 matches the texture bound to GL_TEXTURE0 just below.
        gl.glUniform1i(uTex, 0);
        gl.glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        gl.glEnableVertexAttribArray(GLuint(aPos));
        gl.glEnableVertexAttribArray(GLuint(aTex));
        gl.glEnableVertexAttribArray(GLuint(aCol));
        // With a buffer bound, the pointer argument is a byte offset into the vertex, here 0, 8
        // and 16 for position, texcoord and colour within the 20-byte stride.
        gl.glVertexAttribPointer(GLuint(aPos), 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                                 reinterpret_cast<void*>(0));
        gl.glVertexAttribPointer(GLuint(aTex), 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                                 reinterpret_cast<void*>(8));
        gl.glVertexAttribPointer(GLuint(aCol), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                                 reinterpret_cast<void*>(16));
        // One draw per batch keeps the submit count at 41, the same as the library's frame.
        for (const auto& [offset, count] : draws)
            glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(offset));
        glfwSwapBuffers(window);
    };
    // The untimed first frame lets the driver compile and upload before measuring, as the
    // library's warm-up does.
    rawFrame();
    for (auto _ : state)
        rawFrame();
    gl.glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &tex);
    gl.glDeleteProgram(prog);
    // Releasing the context before the window goes lets the library's later runs create their own
    // context on this thread.
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
}

// Prints the usual table, then each library figure beside the raw-GL floor of the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Keeps each successful run's CPU time per frame under its function name; a later run with the
    // same name replaces the earlier one, and runs that errored are left out.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred)
                m_cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
    // The map is sorted by name, so lines print as BM_GlFrame, BM_NoopFrame, BM_RawGlFrame; a run
    // at 600 us against a raw floor of 500 us prints 1.200x.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto raw = m_cpu.find("BM_RawGlFrame");
        std::printf("\nUI-like frame at %dx%d, process CPU time per frame (llvmpipe's threads included):\n",
                    kW, kH);
        for (const auto& [name, cpu] : m_cpu)
        {
            std::printf("  %-14s %10.1f us", name.c_str(), cpu); // in the runs' unit, microseconds
            // With no raw figure, for example when no display was present, the library times print
            // without ratios.
            if (raw != m_cpu.end() && name != raw->first)
                std::printf("   %.3fx the raw-GL floor", cpu / raw->second);
            std::printf("\n");
        }
        auto bits = [](const char* who, const FrameBufferBits& b)
        {
            std::printf("  frame buffer of %-8s RGBA %d/%d/%d/%d, depth %d, stencil %d\n", who, b.red,
                        b.green, b.blue, b.alpha, b.depth, b.stencil);
        };
        bits("library", g_libraryBits);
        bits("raw GL", g_rawBits);
        std::printf("Target: BM_GlFrame at most 1.2x BM_RawGlFrame.\n");
    }

private:
    // Function name to CPU time per frame in microseconds, filled across all runs before Finalize
    // reads it.
    std::map<std::string, double> m_cpu;
};

} // namespace

// The raw peer runs first: the library's context and GLFW's must not be alive at once.
BENCHMARK(BM_RawGlFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// Process CPU time counts every thread of the process, so the driver's worker threads are charged
// to the back-end that uses them.
BENCHMARK(BM_GlFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// The no-op run comes last and needs no display, so it still gives a figure when the windowed runs
// were skipped.
BENCHMARK(BM_NoopFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Benchmarks run in registration order, which keeps the raw-GL run ahead of the library's
    // OpenGL run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // GLFW is initialised by the windowed runs and never terminated by them, so it is ended once
    // here after every run.
    glfwTerminate();
    return 0;
}
