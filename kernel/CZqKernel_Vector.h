// Growable array of plain elements on malloc/free. The element count is
// kept by the user of the vector; the vector knows only its capacity. The
// flag N is carried in the type only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

template <typename T, int N = 0>
class CZqKernel_Vector {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved with memcpy");

 public:
  CZqKernel_Vector() = default;
  // One owner per buffer: copies would free it twice.
  CZqKernel_Vector(const CZqKernel_Vector&) = delete;
  CZqKernel_Vector& operator=(const CZqKernel_Vector&) = delete;
  CZqKernel_Vector(CZqKernel_Vector&& o) noexcept
      : m_pData(std::exchange(o.m_pData, nullptr)), m_nCapacity(std::exchange(o.m_nCapacity, 0)) {}
  CZqKernel_Vector& operator=(CZqKernel_Vector&& o) noexcept {
    if (this != &o) {
      Release();
      m_pData = std::exchange(o.m_pData, nullptr);
      m_nCapacity = std::exchange(o.m_nCapacity, 0);
    }
    return *this;
  }
  virtual ~CZqKernel_Vector() { Release(); }

  // When n exceeds the capacity: grows to max(16, 2 n) elements keeping the
  // old ones. False when the memory cannot be had or 2 n does not fit the
  // 32-bit capacity (the old buffer stays).
  bool Reserve(uint32_t n) {
    if (n <= m_nCapacity) return true;
    uint64_t want = n < 8 ? 16 : 2ull * n;
    // The capacity is a 32-bit count.
    if (want > UINT32_MAX || want > SIZE_MAX / sizeof(T)) return false;
    auto* p = static_cast<T*>(std::malloc(static_cast<size_t>(want) * sizeof(T)));
    if (p == nullptr) return false;
    if (m_pData) std::memcpy(p, m_pData, static_cast<size_t>(m_nCapacity) * sizeof(T));
    std::free(m_pData);
    m_pData = p;
    m_nCapacity = static_cast<uint32_t>(want);
    return true;
  }

  T* Data() const { return m_pData; }
  uint32_t Capacity() const { return m_nCapacity; }

  void Release() {
    std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
  }
  // Forgets the buffer without freeing it, after it was handed on.
  void Reset() {
    m_pData = nullptr;
    m_nCapacity = 0;
  }

 private:
  T* m_pData = nullptr;
  uint32_t m_nCapacity = 0;
};
