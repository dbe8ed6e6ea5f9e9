// Allocator of 16-bit handle indices. Freed indices become reusable only after the next frame,
// so a handle destroyed this frame still names its resource until the frame has rendered.
#pragma once

#include <cstdint>
#include <vector>

namespace renderer::detail {

class HandleAlloc {
 public:
  explicit HandleAlloc(uint16_t capacity) : m_live(capacity, false), m_capacity(capacity) {}

  // UINT16_MAX when every index is taken.
  uint16_t alloc() {
    if (!m_free.empty()) {
      const uint16_t idx = m_free.back();
      m_free.pop_back();
      m_live[idx] = true;
      ++m_count;
      return idx;
    }
    if (m_next < m_capacity) {
      const uint16_t idx = m_next++;
      m_live[idx] = true;
      ++m_count;
      return idx;
    }
    return UINT16_MAX;
  }

  bool isLive(uint16_t idx) const { return idx < m_capacity && m_live[idx]; }

  // The index stops being live now and is handed out again after endFrame().
  void release(uint16_t idx) {
    if (!isLive(idx)) return;
    m_live[idx] = false;
    --m_count;
    m_pending.push_back(idx);
  }

  void endFrame() {
    // Reuse the lowest indices first, so handle numbers stay small and predictable.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) m_free.push_back(*it);
    m_pending.clear();
  }

  uint16_t count() const { return m_count; }
  uint16_t capacity() const { return m_capacity; }

 private:
  std::vector<bool> m_live;
  std::vector<uint16_t> m_free;     // LIFO
  std::vector<uint16_t> m_pending;  // released this frame
  uint16_t m_capacity;
  uint16_t m_next = 0;
  uint16_t m_count = 0;
};

}  // namespace renderer::detail
