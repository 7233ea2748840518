// Moving decoded sound from a track's ring to its device, 16-bit and 8-bit output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "veld/sound/sound_feed.h"

namespace {

// A device that takes everything into one block of memory.
std::vector<uint8_t> g_device(1 << 20);
uint32_t g_pos = 0;
int32_t Accept(VeldSoundTrack*) { return 1; }
int32_t Region(VeldSoundTrack*, uint8_t** region, uint32_t* bytes) {
  if (g_pos + 8192 > g_device.size()) g_pos = 0;
  *region = g_device.data() + g_pos;
  *bytes = 8192;
  return 1;
}
int32_t Submit(VeldSoundTrack*, uint32_t n) {
  g_pos += n;
  return 1;
}

void Feed(benchmark::State& state) {
  const bool eight = state.range(0) == 8;
  std::vector<uint8_t> ring(256 * 1024), pcm(64 * 1024);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 31);
  VeldSoundTrack t{};
  t.CanAccept = Accept;
  t.NextRegion = Region;
  t.Submit = Submit;
  t.RingSize = uint32_t(ring.size());
  t.RingStart = t.ReadPos = t.WritePos = ring.data();
  t.RingEnd = ring.data() + ring.size();
  t.EightBit = eight;
  t.MinTransfer = 4096;
  for (auto _ : state) {
    veld::sound::RingAppend(&t, pcm.data(), uint32_t(pcm.size()));
    veld::sound::FeedTrack(&t, true);
    benchmark::DoNotOptimize(g_device.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pcm.size()));
}
BENCHMARK(Feed)->Arg(16)->Arg(8);

}  // namespace
