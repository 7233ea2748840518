// The window registry behind data-block delivery.
#include "platform/copydata_receivers.h"

#include <map>
#include <mutex>

namespace veld::platform {

namespace {

struct Entry {
  CopyDataReceiver receiver;
  void* user;
};

std::mutex g_lock;
std::map<void*, Entry>& Registry() {
  static std::map<void*, Entry> registry;
  return registry;
}

}  // namespace

void CopyDataRegister(void* window, CopyDataReceiver receiver, void* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (receiver) {
    Registry()[window] = Entry{receiver, user};
  } else {
    Registry().erase(window);
  }
}

intptr_t CopyDataSend(void* window, uintptr_t sender, uintptr_t tag, uint32_t size, const void* data) {
  Entry entry{nullptr, nullptr};
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Registry().find(window);
    if (it == Registry().end() || !window) return 0;
    entry = it->second;
  }
  // Called outside the lock so that the receiver may register or send itself.
  return entry.receiver(window, sender, tag, size, data, entry.user);
}

}  // namespace veld::platform
