// A standard-library allocator over the library allocator, so that the decoder's growable
// tables come from utilmalloc like the rest of a movie's memory.
#pragma once
#include <cstddef>
#include <new>

#include "util/alloc.h"

namespace veld::tumbler {

template <class T>
struct UtilAllocator {
  using value_type = T;
  UtilAllocator() = default;
  template <class U>
  UtilAllocator(const UtilAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = utilmalloc(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { utilfree(p); }
  template <class U>
  bool operator==(const UtilAllocator<U>&) const { return true; }
};

}  // namespace veld::tumbler
