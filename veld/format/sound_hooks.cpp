// The installed sound system's hooks and the count of tracks opened.
#include <atomic>

#include "veld/format/format_internal.h"

namespace {
// Atomic so that one thread may install a hook while others read it.
std::atomic<VeldTrackOpenFn> g_trackOpen{nullptr};
std::atomic<VeldSoundFeedFn> g_feeder{nullptr};
std::atomic<uint32_t> g_tracksOpened{0};
}  // namespace

namespace veld::format {
void CountTrackOpened() { g_tracksOpened.fetch_add(1); }
}  // namespace veld::format

extern "C" void VeldSetTrackOpen(VeldTrackOpenFn open) { g_trackOpen.store(open); }
extern "C" VeldTrackOpenFn VeldGetTrackOpen(void) { return g_trackOpen.load(); }
extern "C" void VeldSetSoundFeeder(VeldSoundFeedFn feed) { g_feeder.store(feed); }
extern "C" uint32_t VeldSoundTracksOpened(void) { return g_tracksOpened.load(); }

// Does nothing without playing tracks or without a feeder. The hook is loaded once, so the pointer
// tested is the one called even if another thread replaces it in between.
extern "C" void VeldFeedSound(VeldMovie* movie) {
  if (!movie || !movie->PlayingCount) return;
  if (VeldSoundFeedFn feed = g_feeder.load()) feed(movie);
}
