// Ring side of the sound output: feeding the device, silence pre-fill and appending
// decoded sound with the overwrite rule.
#include "veld/sound/sound_feed.h"

#include <atomic>
#include <cstring>

#include "veld/sound/client_lock.h"

namespace veld::sound {
namespace {

std::atomic_ref<uint32_t> FillOf(VeldSoundTrack* t) { return std::atomic_ref<uint32_t>(t->Fill); }

// Walks `bytes` ring bytes from `at`, wrapping at the ring end, handing each contiguous
// piece to piece(start, length); returns the position after them.
template <class Piece>
uint8_t* RingWalk(const VeldSoundTrack* t, uint8_t* at, uint32_t bytes, Piece&& piece) {
  while (bytes > 0) {
    uint32_t n = uint32_t(t->RingEnd - at);
    if (n > bytes) n = bytes;
    piece(at, n);
    at += n;
    bytes -= n;
    if (at >= t->RingEnd) at = t->RingStart;
  }
  return at;
}

// Copies `count` ring bytes from the read position; 8-bit output takes the high byte of each
// 16-bit sample plus 128.
void CopyOut(VeldSoundTrack* t, uint8_t* out, uint32_t count) {
  uint8_t* rp = t->ReadPos;
  if (!t->EightBit) {
    rp = RingWalk(t, rp, count, [&](const uint8_t* p, uint32_t n) {
      std::memcpy(out, p, n);
      out += n;
    });
  } else {
    for (uint32_t i = 0; i + 2 <= count; i += 2) {
      uint8_t* hi = rp + 1;
      if (hi >= t->RingEnd) hi = t->RingStart + (hi - t->RingEnd);
      *out++ = uint8_t(*hi + 128);
      rp += 2;
      if (rp >= t->RingEnd) rp = t->RingStart + (rp - t->RingEnd);
    }
  }
  t->ReadPos = rp;
}

}  // namespace

uint32_t RingFill(const VeldSoundTrack* t) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(t->Fill)).load(std::memory_order_acquire);
}

void FeedTrack(VeldSoundTrack* t, bool final_stretch) {
  if (!t->CanAccept || !t->RingStart) return;
  // Whole transfers only; but a ring too small to ever hold more than one transfer sends
  // whenever it is half full, or it would never send at all.
  const uint32_t minimum = t->MinTransfer < t->RingSize / 2 ? t->MinTransfer : t->RingSize / 2;
  while (t->CanAccept(t) == 1) {
    const uint32_t fill = RingFill(t);
    if (fill == 0 || (fill <= minimum && !final_stretch)) break;
    uint8_t* region = nullptr;
    uint32_t size = 0;
    if (!t->NextRegion(t, &region, &size) || !region) break;
    uint64_t count = t->EightBit ? uint64_t(size) * 2 : size;
    if (count > fill) count = fill;
    // 8-bit output goes out in whole 16-bit samples.
    if (t->EightBit) count &= ~uint64_t(1);
    if (count == 0) break;
    FillOf(t).fetch_sub(uint32_t(count), std::memory_order_acq_rel);
    CopyOut(t, region, uint32_t(count));
    t->Submit(t, t->EightBit ? uint32_t(count / 2) : uint32_t(count));
  }
}

void FeedTracks(const TrackSet& set, int32_t current_frame) {
  if (!set.count) return;
  if (!TryLockClient(set.client)) return;
  for (uint32_t i = 0; i < set.count; ++i) {
    VeldSoundTrack* t = &set.tracks[i];
    if (t->CanAccept) FeedTrack(t, current_frame > t->LastSyncFrame);
  }
  UnlockClient(set.client);
}

bool TakeUnderruns(const TrackSet& set, int32_t current_frame) {
  bool counted = false;
  for (uint32_t i = 0; i < set.count; ++i) {
    VeldSoundTrack* t = &set.tracks[i];
    if (std::atomic_ref<int32_t>(t->Underrun).exchange(0, std::memory_order_acq_rel) && current_frame > 1 &&
        current_frame <= t->LastSyncFrame)
      counted = true;
  }
  return counted;
}

uint32_t PrefillSilence(VeldSoundTrack* t) {
  if (!t->RingStart) return 0;
  const uint32_t fill = RingFill(t);
  if (fill >= t->PrebufferAmount) return 0;
  const uint32_t bytes = t->PrebufferAmount - fill;
  const uint32_t total = bytes;
  t->WritePos = RingWalk(t, t->WritePos, bytes, [](uint8_t* p, uint32_t n) { std::memset(p, 0, n); });
  FillOf(t).fetch_add(total, std::memory_order_acq_rel);
  // The ring holds 16-bit samples whatever the output width.
  const uint64_t ring_bps = uint64_t(t->SampleRate) * 2 * t->Channels;
  return ring_bps ? uint32_t(uint64_t(total) * 1000 / ring_bps) : 0;
}

void EmptyRing(VeldSoundTrack* t) {
  t->ReadPos = t->WritePos = t->RingStart;
  FillOf(t).store(0u, std::memory_order_release);
}

void RingAppend(VeldSoundTrack* t, const uint8_t* data, uint32_t bytes) {
  if (!t->RingStart || t->RingSize == 0 || bytes == 0) return;
  // Only the newest ring-size bytes can be kept.
  if (bytes > t->RingSize) {
    data += bytes - t->RingSize;
    bytes = t->RingSize;
  }
  const uint32_t fill = RingFill(t);
  const uint32_t room = fill < t->RingSize ? t->RingSize - fill : 0;
  if (bytes > room) {
    // Drop the oldest bytes so the newest fit.
    const uint32_t drop = bytes - room;
    uint32_t at = uint32_t(t->ReadPos - t->RingStart) + drop;
    if (at >= t->RingSize) at -= t->RingSize;
    t->ReadPos = t->RingStart + at;
    FillOf(t).fetch_sub(drop, std::memory_order_acq_rel);
  }
  // Each piece counts as soon as it is in, so the device side may take it at once.
  t->WritePos = RingWalk(t, t->WritePos, bytes, [&](uint8_t* p, uint32_t n) {
    std::memcpy(p, data, n);
    data += n;
    FillOf(t).fetch_add(n, std::memory_order_acq_rel);
  });
}

}  // namespace veld::sound
