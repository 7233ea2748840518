// Closing a movie: off the service threads, tracks shut down, every block freed.
#include <cstring>

#include "veld/audio/audio_decoder.h"
#include "veld/format/format_internal.h"
#include "veld/format/veld_heap.h"

namespace veld::format {

void DestroyMovie(VeldMovie* m) {
  if (!m) return;
  VeldServiceClient* clients[2] = {&m->Reader.ReadClient, &m->SoundClient};
  veld::io::ServiceRemoveClients(clients, 2);
  for (uint32_t i = 0; i < m->PlayingCount; ++i) {
    VeldSoundTrack* t = &m->Tracks[i];
    if (t->Shutdown) t->Shutdown(t);
    FreeAudioDecoder(t->Decoder);
    VeldHeapFree(t->RingStart);
  }
  m->PlayingCount = 0;
  if (m->Reader.ReleaseFile) m->Reader.ReleaseFile(&m->Reader);
  VeldHeapFree(m->ReadBlock);
  VeldHeapFree(m->PreloadBlock);
  VeldHeapFree(m->PlaneBlock);
  std::memset(m, 0, sizeof *m);
  VeldHeapFree(m);
}

}  // namespace veld::format

extern "C" void VeldClose(VeldMovie* m) {
  if (!m) return;
  // Pause first so that no device keeps playing while the movie goes away.
  // The sound client's mutex keeps the sound thread from feeding meanwhile.
  m->PauseState = 1;
  veld::io::ClientLock(&m->SoundClient);
  for (uint32_t i = 0; i < m->PlayingCount; ++i)
    if (m->Tracks[i].Hold) m->Tracks[i].Hold(&m->Tracks[i], 1);
  veld::io::ClientUnlock(&m->SoundClient);
  veld::format::DestroyMovie(m);
}
