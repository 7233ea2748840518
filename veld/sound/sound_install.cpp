// The process-wide sound system: which provider is installed and its track open.
#include <mutex>

#include "veld/sound/sound_install.h"
#include "veld/sound/sound_movie.h"

namespace {

std::mutex g_lock;
VeldSoundProvider g_provider = nullptr;
VeldTrackOpenFn g_track_open = nullptr;
uint32_t g_tracks_opened = 0;

uint32_t TracksOpened() {
  return g_tracks_opened + VeldSoundTracksOpened();
}

}  // namespace

extern "C" int32_t VeldInstallSoundOutput(VeldSoundProvider provider, void* parameter) {
  if (!provider) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  // Tracks already opened belong to the installed system: it cannot be swapped for another.
  if (TracksOpened() > 0 && g_provider && provider != g_provider) return 0;
  VeldTrackOpenFn open = provider(parameter);
  if (!open) return g_track_open != nullptr;
  g_provider = provider;
  g_track_open = open;
  VeldSetTrackOpen(open);
  VeldSetSoundFeeder(veld::sound::FeedMovie);
  return 1;
}

namespace veld::sound {

VeldTrackOpenFn InstalledTrackOpen() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_track_open;
}

void CountTrackOpened() {
  std::lock_guard<std::mutex> hold(g_lock);
  ++g_tracks_opened;
}

void ResetSoundOutputForTests() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_provider = nullptr;
  g_track_open = nullptr;
  g_tracks_opened = 0;
  VeldSetTrackOpen(nullptr);
}

}  // namespace veld::sound
