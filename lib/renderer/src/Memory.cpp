// Memory blocks handed to the renderer: owned copies and references with a release callback.
#include <cstdlib>
#include <cstring>
#include <new>

#include "Context.h"

namespace renderer::detail {
namespace {

// `memory` must stay the first member: the public Memory* is the block's address.
struct MemoryBlock {
  bgfx::Memory memory;
  bgfx::ReleaseFn releaseFn;
  void* userData;
  bool isRef;
};

}  // namespace

void releaseMemory(const bgfx::Memory* mem) {
  if (mem == nullptr) return;
  auto* block = reinterpret_cast<MemoryBlock*>(const_cast<bgfx::Memory*>(mem));
  if (block->isRef) {
    if (block->releaseFn != nullptr) block->releaseFn(block->memory.data, block->userData);
    delete block;
  } else {
    block->~MemoryBlock();
    std::free(block);
  }
}

}  // namespace renderer::detail

namespace bgfx {

using renderer::detail::MemoryBlock;

const Memory* alloc(uint32_t size) {
  void* raw = std::malloc(sizeof(MemoryBlock) + size);
  if (raw == nullptr) throw std::bad_alloc();
  auto* block = new (raw) MemoryBlock{};
  block->memory.data = reinterpret_cast<uint8_t*>(block + 1);
  block->memory.size = size;
  block->isRef = false;
  return &block->memory;
}

const Memory* copy(const void* data, uint32_t size) {
  const Memory* mem = alloc(size);
  if (size != 0 && data != nullptr) std::memcpy(mem->data, data, size);
  return mem;
}

const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn, void* userData) {
  auto* block = new MemoryBlock{};
  block->memory.data = static_cast<uint8_t*>(const_cast<void*>(data));
  block->memory.size = size;
  block->releaseFn = releaseFn;
  block->userData = userData;
  block->isRef = true;
  return &block->memory;
}

}  // namespace bgfx
