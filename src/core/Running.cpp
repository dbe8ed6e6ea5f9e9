#include "core/Running.h"

// Zero-initialised, so it reads as not running until something stores 1.
std::atomic<int32_t> isRunning{0};
