#pragma once

#include <atomic>
#include <cstdint>

// 1 while the launcher runs; writing 0 ends the main loop and aborts transfers.
// Every write is an exchange, every read a load (both sequentially consistent).
extern std::atomic<int32_t> isRunning;
