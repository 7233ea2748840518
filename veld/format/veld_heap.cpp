// Private heap blocks: each request is taken 64 bytes larger, the returned address is
// 32-byte aligned and 33 to 64 bytes past the start of the underlying block. The byte just
// before it holds that distance and the byte before that the allocator's marker, so a
// block is freed from its pointer alone.
#include "veld/format/veld_heap.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint8_t kMarker = 0x56;
}

extern "C" void* VeldHeapAlloc(uint64_t bytes, int32_t zero) {
  if (bytes > veld::kHeapBlockLimit) return nullptr;
  // calloc knows when fresh pages are zero already and then leaves them untouched.
  const size_t raw_bytes = static_cast<size_t>(bytes) + 64;
  auto* raw = static_cast<uint8_t*>(zero ? std::calloc(raw_bytes, 1) : std::malloc(raw_bytes));
  if (!raw) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + 33 + 31) & ~uintptr_t{31};
  auto* p = raw + (aligned - start);
  p[-1] = static_cast<uint8_t>(aligned - start);
  p[-2] = kMarker;
  return p;
}

extern "C" void VeldHeapFree(void* block) {
  if (!block) return;
  auto* p = static_cast<uint8_t*>(block);
  if (p[-2] != kMarker || p[-1] < 33 || p[-1] > 64) std::abort();  // not one of ours
  std::free(p - p[-1]);
}

namespace veld {

HeapGroup::HeapGroup() : entries_(fixed_), count_(0), capacity_(32), total_(0), overflow_(false) {}

HeapGroup::~HeapGroup() {
  if (entries_ != fixed_) VeldHeapFree(entries_);
}

void HeapGroup::Add(void* pointer_address, uint64_t bytes) {
  if (count_ == capacity_) {
    auto* grown = static_cast<Entry*>(VeldHeapAlloc(uint64_t{capacity_} * 2 * sizeof(Entry), 0));
    if (!grown) {
      overflow_ = true;
      return;
    }
    std::memcpy(grown, entries_, count_ * sizeof(Entry));
    if (entries_ != fixed_) VeldHeapFree(entries_);
    entries_ = grown;
    capacity_ *= 2;
  }
  if (bytes > kHeapBlockLimit) {
    overflow_ = true;
    bytes = 0;
  }
  uint64_t rounded = (bytes + 31) & ~uint64_t{31};
  // The gap staggers consecutive buffers by one 32-byte line: ((T - k + 1) mod 32) lines,
  // T being the running total in lines and k the buffer's size in lines.
  uint64_t t = total_ / 32, k = rounded / 32;
  uint64_t gap = ((t - k + 1) & 31) * 32;
  entries_[count_++] = Entry{static_cast<void**>(pointer_address), total_};
  total_ += rounded + gap;
  if (total_ > kHeapBlockLimit) overflow_ = true;
}

void* HeapGroup::Allocate(uint64_t primary_bytes, uint64_t* block_bytes) {
  uint64_t primary = (primary_bytes + 31) & ~uint64_t{31};
  uint64_t size = primary + total_;
  void* block = nullptr;
  if (!overflow_ && primary_bytes <= kHeapBlockLimit) block = VeldHeapAlloc(size, 1);
  if (block) {
    auto* base = static_cast<uint8_t*>(block) + primary;
    for (uint32_t i = 0; i < count_; ++i) *entries_[i].target = base + entries_[i].offset;
  }
  if (block_bytes) *block_bytes = block ? size : 0;
  if (entries_ != fixed_) VeldHeapFree(entries_);
  entries_ = fixed_;
  count_ = 0;
  capacity_ = 32;
  total_ = 0;
  overflow_ = false;
  return block;
}

}  // namespace veld
