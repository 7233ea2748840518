// Atomic access to plain record fields shared between the caller's thread and the service
// threads (ring fill and free, flags, statistics). The records stay plain C structures.
#pragma once
#include <atomic>
#include <cstdint>

namespace veld::io {

template <typename T>
inline T AtomicLoad(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

template <typename T>
inline void AtomicStore(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

template <typename T>
inline T AtomicAdd(T& field, T delta) {
  return std::atomic_ref<T>(field).fetch_add(delta, std::memory_order_acq_rel) + delta;
}

template <typename T>
inline T AtomicSub(T& field, T delta) {
  return std::atomic_ref<T>(field).fetch_sub(delta, std::memory_order_acq_rel) - delta;
}

template <typename T>
inline void AtomicMax(T& field, T value) {
  std::atomic_ref<T> ref(field);
  T seen = ref.load(std::memory_order_relaxed);
  while (seen < value && !ref.compare_exchange_weak(seen, value, std::memory_order_acq_rel)) {
  }
}

}  // namespace veld::io
