// Over-allocates each block by 64 bytes and hands out the next 32-byte boundary that
// leaves at least 33 bytes in front, where the distance and kind bytes live. The heap
// behind it is the process heap, which grows without limit and is safe across threads.
#include "util/alloc.h"

#include <cstdint>
#include <cstdlib>

namespace {
constexpr size_t kSlack = 64;
}

extern "C" void* utilmalloc(size_t size) {
  if (size == 0 || size == SIZE_MAX || size > SIZE_MAX - kSlack) return nullptr;
  auto* base = static_cast<unsigned char*>(std::malloc(size + kSlack));
  if (!base) return nullptr;
  const size_t distance = kSlack - (reinterpret_cast<uintptr_t>(base) & 31u);
  unsigned char* block = base + distance;
  block[-1] = static_cast<unsigned char>(distance);
  block[-2] = 0;
  return block;
}

extern "C" void utilfree(void* block) {
  if (!block) return;
  auto* p = static_cast<unsigned char*>(block);
  std::free(p - p[-1]);
}
