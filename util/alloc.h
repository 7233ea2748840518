// The library's allocator: 32-byte aligned blocks from one growable heap.
#pragma once
#include <cstddef>

extern "C" {

// Null for a size of 0 or all bits set, or when memory runs out. The byte before the
// returned address holds its distance (33-64) from the start of the underlying block, the
// byte before that the block kind (always 0).
void* utilmalloc(size_t size);
// Frees a block from utilmalloc; null is ignored.
void utilfree(void* block);

}
