// The movie library's private heap: every block 32-byte aligned, freed by pointer alone,
// and groups of buffers that live together taken as one block.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// A 32-byte aligned block, null when memory runs out or the size is beyond the library's
// single-block limit. Zero-filled when `zero` is non-zero.
void* VeldHeapAlloc(uint64_t bytes, int32_t zero);
void VeldHeapFree(void* block);

}

namespace veld {

// Largest single block the library asks for.
constexpr uint64_t kHeapBlockLimit = uint64_t{1} << 30;

// A pending group allocation: register buffers (the address of the pointer to fill and the
// size), then Allocate takes the primary object and every buffer as one block. Each buffer
// is rounded up to 32 bytes and followed by a gap that staggers the buffers over the
// cache sets.
class HeapGroup {
 public:
  HeapGroup();
  ~HeapGroup();
  HeapGroup(const HeapGroup&) = delete;
  HeapGroup& operator=(const HeapGroup&) = delete;

  void Add(void* pointer_address, uint64_t bytes);
  // Returns the block (the primary object at its start), zero-filled, and fills every
  // registered pointer; null on failure (pointers untouched). The list is emptied either
  // way. *block_bytes receives the block's size.
  void* Allocate(uint64_t primary_bytes, uint64_t* block_bytes);

 private:
  struct Entry {
    void** target;
    uint64_t offset;
  };
  Entry fixed_[32];
  Entry* entries_;
  uint32_t count_, capacity_;
  uint64_t total_;
  bool overflow_;
};

}  // namespace veld
