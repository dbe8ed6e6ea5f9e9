// bx::DefaultAllocator and the allocation helpers.
#include "bx/allocator.h"

#include <cstdlib>
#include <cstring>

namespace bx {
namespace {

constexpr size_t kNaturalAlign = 8;

// Over-aligned blocks: [malloc start ... | header | user data]. The header holds the distance
// back to the malloc start and the user size, so that free and realloc can find both again.
struct AlignedHeader {
  size_t size;
  size_t distance;
};

void* alignedAlloc(size_t size, size_t align) {
  const size_t total = size + align + sizeof(AlignedHeader);
  if (total < size) return nullptr;  // overflow
  auto* raw = static_cast<uint8_t*>(std::malloc(total));
  if (raw == nullptr) return nullptr;
  uintptr_t user = reinterpret_cast<uintptr_t>(raw) + sizeof(AlignedHeader);
  user = (user + align - 1) & ~(uintptr_t(align) - 1);
  const AlignedHeader header{size, static_cast<size_t>(user - reinterpret_cast<uintptr_t>(raw))};
  std::memcpy(reinterpret_cast<uint8_t*>(user) - sizeof(AlignedHeader), &header, sizeof(header));
  return reinterpret_cast<void*>(user);
}

AlignedHeader alignedHeader(void* ptr) {
  AlignedHeader header;
  std::memcpy(&header, static_cast<uint8_t*>(ptr) - sizeof(AlignedHeader), sizeof(header));
  return header;
}

void alignedFree(void* ptr) {
  std::free(static_cast<uint8_t*>(ptr) - alignedHeader(ptr).distance);
}

}  // namespace

DefaultAllocator::DefaultAllocator() = default;
DefaultAllocator::~DefaultAllocator() = default;

void* DefaultAllocator::realloc(void* ptr, size_t size, size_t align, const char*, uint32_t) {
  if (align <= kNaturalAlign) {
    if (size == 0) {
      std::free(ptr);
      return nullptr;
    }
    return std::realloc(ptr, size);
  }
  if (size == 0) {
    if (ptr != nullptr) alignedFree(ptr);
    return nullptr;
  }
  if (ptr == nullptr) return alignedAlloc(size, align);
  void* fresh = alignedAlloc(size, align);
  if (fresh == nullptr) return nullptr;  // the old block stays valid, as with C realloc
  const size_t oldSize = alignedHeader(ptr).size;
  std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
  alignedFree(ptr);
  return fresh;
}

void* alloc(AllocatorI* allocator, size_t size, size_t align, const char* filePath, uint32_t line) {
  return allocator->realloc(nullptr, size, align, filePath, line);
}

void free(AllocatorI* allocator, void* ptr, size_t align, const char* filePath, uint32_t line) {
  allocator->realloc(ptr, 0, align, filePath, line);
}

void* realloc(AllocatorI* allocator, void* ptr, size_t size, size_t align, const char* filePath, uint32_t line) {
  return allocator->realloc(ptr, size, align, filePath, line);
}

}  // namespace bx
