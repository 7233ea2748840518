// Delivery of data blocks to windows of this process. A window that wants blocks registers
// a receiver under its handle; sending to a handle nobody registered gives 0.
#pragma once
#include <cstdint>

namespace veld::platform {

// Returns the receiver's answer, handed back to the sender.
using CopyDataReceiver = intptr_t (*)(void* window, uintptr_t sender, uintptr_t tag, uint32_t size,
                                      const void* data, void* user);

// Registers (or, with a null receiver, removes) the receiver of a window.
void CopyDataRegister(void* window, CopyDataReceiver receiver, void* user);
// Calls the window's receiver synchronously; 0 for an unknown window.
intptr_t CopyDataSend(void* window, uintptr_t sender, uintptr_t tag, uint32_t size, const void* data);

}  // namespace veld::platform
