// Builds without OpenGL have only the no-op back-end.
#include "Backend.h"

namespace renderer::detail {
Backend* createGlBackend() { return nullptr; }
}  // namespace renderer::detail
