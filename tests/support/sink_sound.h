// A sound system whose device never takes data, so that decoded sound stays in the tracks'
// rings, and which counts what the frame cycle asks of it.
#pragma once
#include <cstring>

#include "veld/sound/sound_drivers.h"

namespace testsupport {

struct SinkCalls {
  int holds = 0, last_hold = -1;
  int switches_off = 0, switches_on = 0;
};
inline SinkCalls g_sink_calls;

inline int32_t SinkCanAccept(VeldSoundTrack*) { return 0; }
inline int32_t SinkNextRegion(VeldSoundTrack*, uint8_t**, uint32_t*) { return 0; }
inline int32_t SinkSubmit(VeldSoundTrack*, uint32_t) { return 1; }
inline int32_t SinkHold(VeldSoundTrack*, int32_t pause) {
  ++g_sink_calls.holds;
  g_sink_calls.last_hold = pause;
  return pause;
}
inline int32_t SinkSwitch(VeldSoundTrack* t, int32_t on) {
  ++(on ? g_sink_calls.switches_on : g_sink_calls.switches_off);
  t->On = on;
  return on;
}
inline void SinkShutdown(VeldSoundTrack* t) { t->On = 0; }

// The operations of the sink on a track record, output on.
inline void FillSinkOps(VeldSoundTrack* t) {
  veld::sound::InstallTrackOps(t, {SinkCanAccept, SinkNextRegion, SinkSubmit, SinkHold, SinkSwitch, SinkShutdown});
  t->On = 1;
}

inline int32_t SinkTrackOpen(VeldSoundTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t,
                             VeldMovie*) {
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  FillSinkOps(t);
  t->SampleRate = rate;
  t->Bits = bits;
  t->Channels = channels;
  t->MinTransfer = 4096;
  return 1;
}
inline VeldTrackOpenFn SinkProvider(void*) { return SinkTrackOpen; }

}  // namespace testsupport
