// A movie's service-client mutexes; a client that was never registered has no mutex, and
// then there is no other thread to keep out.
#pragma once
#include "veld/io/service_thread.h"

namespace veld::sound {

inline void LockClient(VeldServiceClient* c) {
  if (c->Mutex) veld::io::ClientLock(c);
}
inline bool TryLockClient(VeldServiceClient* c) { return !c->Mutex || veld::io::ClientTryLock(c); }
inline void UnlockClient(VeldServiceClient* c) {
  if (c->Mutex) veld::io::ClientUnlock(c);
}

}  // namespace veld::sound
