// Data blocks go through the platform's window registry.
#include "util/copydata.h"

#include "platform/copydata_receivers.h"

extern "C" intptr_t CopyData(void* window, uintptr_t sender, uintptr_t tag, uint32_t size, const void* data) {
  return veld::platform::CopyDataSend(window, sender, tag, size, data);
}
