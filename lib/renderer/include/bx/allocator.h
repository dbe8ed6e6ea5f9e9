// Memory allocation interface and the default heap allocator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bx {

// Allocator interface: one entry point that allocates, resizes and frees.
// realloc(nullptr, n, ...) allocates; realloc(p, 0, ...) frees and returns nullptr.
struct AllocatorI {
  virtual ~AllocatorI() = 0;
  virtual void* realloc(void* ptr, size_t size, size_t align, const char* filePath, uint32_t line) = 0;
};

inline AllocatorI::~AllocatorI() = default;

// Heap allocator. Alignments up to 8 use malloc/realloc/free directly; larger ones over-allocate
// and keep the distance to the block's start just before the returned pointer. Stateless and
// thread-safe, so a local instance is fine.
class DefaultAllocator : public AllocatorI {
 public:
  DefaultAllocator();
  ~DefaultAllocator() override;
  void* realloc(void* ptr, size_t size, size_t align, const char* filePath, uint32_t line) override;
};

// Convenience wrappers over AllocatorI::realloc.
void* alloc(AllocatorI* allocator, size_t size, size_t align = 0, const char* filePath = nullptr, uint32_t line = 0);
void free(AllocatorI* allocator, void* ptr, size_t align = 0, const char* filePath = nullptr, uint32_t line = 0);
void* realloc(AllocatorI* allocator, void* ptr, size_t size, size_t align = 0, const char* filePath = nullptr,
              uint32_t line = 0);

}  // namespace bx
