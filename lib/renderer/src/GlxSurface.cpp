// GLX on an existing window. The frame-buffer config must use the window's own visual: a config
// with another visual makes the first buffer swap fail with an asynchronous BadMatch, which
// Xlib's default error handler turns into process exit. So an error handler is installed while
// the context is created and until the first swap has been synchronised.
#include "GlxSurface.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace renderer::detail {
namespace {

// Set by recordXError and tested after each synchronised step; it is a single global because an
// Xlib error handler receives only the display and the event, so every GlxSurface in the process
// shares it.
bool g_xErrorSeen = false;

// Records and logs the error instead of letting Xlib's default handler end the process; Xlib
// ignores the returned value.
int recordXError(Display*, XErrorEvent* event) {
  g_xErrorSeen = true;
  std::fprintf(stderr, "renderer: X error %d (request %d.%d)\n", event->error_code, event->request_code,
               event->minor_code);
  return 0;
}

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned int);

// Matches whole space-separated tokens only: for "GLX_EXT_swap_control" in
// "GLX_EXT_swap_control_tear GLX_EXT_swap_control" the first hit is rejected because '_' follows
// it, the search resumes n characters later, and the second hit is accepted.
bool hasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

}  // namespace

struct GlxSurface::Impl {
  Display* display = nullptr;
  bool ownDisplay = false;
  Window window = 0;
  GLXContext context = nullptr;
  XErrorHandler previousHandler = nullptr;
  bool handlerInstalled = false;
  bool firstSwapDone = false;

  // Calling it again while installed does nothing; clearing the flag first keeps errors recorded
  // for an earlier surface from failing this one.
  void installHandler() {
    if (handlerInstalled) return;
    g_xErrorSeen = false;
    previousHandler = XSetErrorHandler(recordXError);
    handlerInstalled = true;
  }
  // XSync first so any request still in flight reports its error to recordXError, not to the
  // handler being restored.
  void restoreHandler() {
    if (!handlerInstalled) return;
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    handlerInstalled = false;
  }
};

GlxSurface::~GlxSurface() {
  destroy();
}

void* GlxSurface::getProcAddress(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Steps run in order: adopt or open the display, install the error handler, check GLX 1.3 and the
// window, pick a config on the window's visual, create and bind the context, turn off the swap
// interval. Any failure goes through destroy, which restores the handler and closes a display it
// opened; on success the handler stays installed until the first swap.
bool GlxSurface::create(void* display, uintptr_t window) {
  destroy();
  // A zero window id fails before anything is allocated or opened.
  if (window == 0) return false;
  m_impl = new Impl();
  Impl& s = *m_impl;
  s.display = static_cast<Display*>(display);
  if (s.display == nullptr) {
    s.display = XOpenDisplay(nullptr);
    s.ownDisplay = true;
    if (s.display == nullptr) {
      destroy();
      return false;
    }
  }
  s.window = static_cast<Window>(window);
  s.installHandler();

  int glxMajor = 0, glxMinor = 0;
  XWindowAttributes attrs{};
  // The FBConfig calls below need GLX 1.3, so 1.2 and older are refused; a bad window id shows up
  // as a failed XGetWindowAttributes or as g_xErrorSeen.
  if (!glXQueryVersion(s.display, &glxMajor, &glxMinor) || (glxMajor == 1 && glxMinor < 3) ||
      !XGetWindowAttributes(s.display, s.window, &attrs) || g_xErrorSeen) {
    destroy();
    return false;
  }
  const VisualID visualId = XVisualIDFromVisual(attrs.visual);
  const int screen = XScreenNumberOfScreen(attrs.screen);

  // Prefer a config with an 8-bit alpha channel (a transparent clear reads back alpha 0).
  GLXFBConfig chosen = nullptr;
  // The first pass asks for 8 alpha bits; only if no such config shares the window's visual does
  // the second pass ask for 0, which GLX treats as a minimum and so also admits configs with
  // alpha.
  for (int alpha : {8, 0}) {
    const int attribs[] = {GLX_X_RENDERABLE,
                           True,
                           GLX_DRAWABLE_TYPE,
                           GLX_WINDOW_BIT,
                           GLX_RENDER_TYPE,
                           GLX_RGBA_BIT,
                           GLX_DOUBLEBUFFER,
                           True,
                           GLX_RED_SIZE,
                           8,
                           GLX_GREEN_SIZE,
                           8,
                           GLX_BLUE_SIZE,
                           8,
                           GLX_ALPHA_SIZE,
                           alpha,
                           None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(s.display, screen, attribs, &count);
    // Takes the first config, in glXChooseFBConfig's preference order, whose visual id equals the
    // window's.
    for (int i = 0; configs != nullptr && i < count && chosen == nullptr; ++i) {
      XVisualInfo* vi = glXGetVisualFromFBConfig(s.display, configs[i]);
      if (vi != nullptr && vi->visualid == visualId) chosen = configs[i];
      if (vi != nullptr) XFree(vi);
    }
    if (configs != nullptr) XFree(configs);
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "renderer: no GLX config matches the window's visual\n");
    destroy();
    return false;
  }

  s.context = glXCreateNewContext(s.display, chosen, GLX_RGBA_TYPE, nullptr, True);
  // Forces the server to process the creation, so an asynchronous error has set g_xErrorSeen
  // before it is tested.
  XSync(s.display, False);
  if (s.context == nullptr || g_xErrorSeen || !glXMakeContextCurrent(s.display, s.window, s.window, s.context)) {
    destroy();
    return false;
  }
  XSync(s.display, False);
  if (g_xErrorSeen) {
    destroy();
    return false;
  }

  // No vertical synchronisation: the caller paces its frames.
  const char* extensions = glXQueryExtensionsString(s.display, screen);
  // EXT is tried before MESA; with neither extension the driver's default swap interval stays in
  // effect.
  if (hasExtension(extensions, "GLX_EXT_swap_control")) {
    if (auto fn = reinterpret_cast<SwapIntervalExt>(getProcAddress("glXSwapIntervalEXT"))) fn(s.display, s.window, 0);
  } else if (hasExtension(extensions, "GLX_MESA_swap_control")) {
    if (auto fn = reinterpret_cast<SwapIntervalMesa>(getProcAddress("glXSwapIntervalMESA"))) fn(0);
  }
  XSync(s.display, False);
  // Comma expression: on a recorded error destroy runs and false is returned, otherwise true.
  return !g_xErrorSeen || (destroy(), false);
}

void GlxSurface::makeCurrent() {
  if (m_impl == nullptr || m_impl->context == nullptr) return;
  // Rebinds only when another context is current, avoiding a redundant call on every frame.
  if (glXGetCurrentContext() != m_impl->context)
    glXMakeContextCurrent(m_impl->display, m_impl->window, m_impl->window, m_impl->context);
}

bool GlxSurface::swap() {
  if (m_impl == nullptr || m_impl->context == nullptr) return false;
  Impl& s = *m_impl;
  glXSwapBuffers(s.display, s.window);
  // Only the first swap is synchronised and checked, because that is where a mismatched visual
  // fails; after it the previous handler is back and later swaps always report true.
  if (!s.firstSwapDone) {
    s.firstSwapDone = true;
    XSync(s.display, False);
    const bool ok = !g_xErrorSeen;
    s.restoreHandler();
    return ok;
  }
  return true;
}

void GlxSurface::destroy() {
  if (m_impl == nullptr) return;
  Impl& s = *m_impl;
  if (s.context != nullptr) {
    // Releases the binding first, so the context is not current on this thread when it is
    // destroyed.
    glXMakeContextCurrent(s.display, None, None, nullptr);
    glXDestroyContext(s.display, s.context);
  }
  // Restores the handler when create failed or no swap happened; restoreHandler syncs on the
  // display, so it must run before an owned display is closed.
  if (s.display != nullptr) s.restoreHandler();
  if (s.ownDisplay && s.display != nullptr) XCloseDisplay(s.display);
  delete m_impl;
  m_impl = nullptr;
}

}  // namespace renderer::detail
