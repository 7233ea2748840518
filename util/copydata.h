// Sending a block of data to a window of this process.
#pragma once
#include <cstdint>

extern "C" {

// Hands (tag, size, data) and the sender value to the window's registered receiver and
// returns its answer; 0 for a window that registered none.
intptr_t CopyData(void* window, uintptr_t sender, uintptr_t tag, uint32_t size, const void* data);

}
