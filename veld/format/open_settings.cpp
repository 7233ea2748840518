// Process-wide state: the error text and the pending open settings.
#include <cstring>
#include <mutex>

#include "veld/format/format_internal.h"

namespace veld::format {
namespace {

// The error text is kept per thread so that movies opened on different threads do not
// overwrite each other's reason.
thread_local char t_error[64] = "";

// A value of -1 means not set; for the rate, rate_num alone decides. The 64-bit fields hold any
// 32-bit setting beside that mark. The track list has no unset state: its default is one entry,
// identifier 0.
struct Pending {
  int64_t rate_num = -1, rate_den = -1;
  int64_t read_buffer = -1;
  int64_t read_speed = -1;
  uint32_t track_count = 1;
  uint32_t tracks[VELD_MAX_TRACK_LIST] = {0};
};

// Guards every field of g_pending, since presets and opens may run on different threads.
std::mutex g_pendingMutex;
Pending g_pending;

}  // namespace

void SetError(const char* text) {
  std::strncpy(t_error, text, sizeof t_error - 1);
  // strncpy writes no terminator when the text fills all 63 places, so the last byte is set here.
  t_error[sizeof t_error - 1] = 0;
}

void ClearError() { t_error[0] = 0; }

bool TakePendingRate(uint32_t* numerator, uint32_t* denominator) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  if (g_pending.rate_num < 0) return false;
  *numerator = static_cast<uint32_t>(g_pending.rate_num);
  *denominator = static_cast<uint32_t>(g_pending.rate_den);
  // Clearing the mark makes the setting one-shot: a second take returns false and leaves the
  // outputs untouched.
  g_pending.rate_num = -1;
  return true;
}

bool TakePendingReadBuffer(uint32_t* bytes) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  if (g_pending.read_buffer < 0) return false;
  *bytes = static_cast<uint32_t>(g_pending.read_buffer);
  g_pending.read_buffer = -1;
  return true;
}

bool TakePendingReadSpeed(uint32_t* bytes_per_second) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  if (g_pending.read_speed < 0) return false;
  *bytes_per_second = static_cast<uint32_t>(g_pending.read_speed);
  g_pending.read_speed = -1;
  return true;
}

// Copies the whole array whatever the count, so the caller's buffer needs room for
// VELD_MAX_TRACK_LIST entries. Unlike the Take functions it does not consume the setting;
// ResetTrackList does.
uint32_t PendingTrackList(uint32_t* identifiers) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  std::memcpy(identifiers, g_pending.tracks, sizeof g_pending.tracks);
  return g_pending.track_count;
}

void ResetTrackList() {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  g_pending.track_count = 1;
  std::memset(g_pending.tracks, 0, sizeof g_pending.tracks);
}

}  // namespace veld::format

using namespace veld::format;

// The pointer leads to the calling thread's own buffer, whose text changes with the next SetError
// or ClearError on that thread.
extern "C" const char* VeldLastError(void) { return t_error; }

extern "C" void VeldPresetFrameRate(int32_t numerator, int32_t denominator) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  if (numerator < 0 || denominator < 0) {
    g_pending.rate_num = g_pending.rate_den = -1;
  } else if (denominator == 0) {
    // A zero denominator plays as fast as possible, as for a header.
    g_pending.rate_num = 0;
    g_pending.rate_den = 1;
  } else {
    g_pending.rate_num = numerator;
    g_pending.rate_den = denominator;
  }
}

extern "C" void VeldPresetReadBuffer(int32_t bytes) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  g_pending.read_buffer = bytes < 0 ? -1 : bytes;
}

extern "C" void VeldPresetReadSpeed(int32_t bytes_per_second) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  g_pending.read_speed = bytes_per_second < 0 ? -1 : bytes_per_second;
}

extern "C" void VeldPresetTracks(int32_t count, const uint32_t* identifiers) {
  std::lock_guard<std::mutex> lk(g_pendingMutex);
  // Cleared first so that no identifier of an earlier, longer list stays behind the new ones.
  std::memset(g_pending.tracks, 0, sizeof g_pending.tracks);
  // A negative count or a missing list restores the default of identifier 0. A count of 0 is
  // stored as an empty list, with which the open plays no track.
  if (count < 0 || (count > 0 && !identifiers)) {
    g_pending.track_count = 1;
    return;
  }
  if (count > VELD_MAX_TRACK_LIST) count = VELD_MAX_TRACK_LIST;
  g_pending.track_count = static_cast<uint32_t>(count);
  for (int32_t i = 0; i < count; ++i) g_pending.tracks[i] = identifiers[i];
}
