// Decodes arbitrary bytes as a track's packets. The first byte picks rate, channels and
// variant; the rest is decoded block after block until the packet is used up, as frame
// decoding does, with the packet's end as the reader's end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "veld/audio/audio_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint32_t kRates[8] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 65535};
  const uint8_t mode = data[0];
  const uint32_t rate = kRates[mode & 7];
  const uint32_t channels = (mode & 8) ? 2 : 1;
  const uint32_t dct = (mode & 16) ? 1 : 0;
  // Exactly sized copy so the sanitizers see any read past the packet.
  std::vector<uint8_t> packet(data + 1, data + size);
  VeldAudioDecoder* d = CreateAudioDecoder(rate, channels, dct);
  if (!d) return 0;
  const uint8_t* p = packet.data();
  const uint8_t* end = packet.data() + packet.size();
  uint64_t checksum = 0;
  for (int block = 0; block < 64; ++block) {
    uint32_t deliver = 0;
    const uint8_t* next = nullptr;
    const int16_t* pcm = DecodeAudioBlock(d, p, end, &deliver, &next);
    if (!pcm) break;
    for (uint32_t i = 0; i < deliver / 2; ++i) checksum += static_cast<uint16_t>(pcm[i]);
    if (reinterpret_cast<uintptr_t>(next) >= reinterpret_cast<uintptr_t>(end)) break;
    p = next;
  }
  FreeAudioDecoder(d);
  volatile uint64_t sink = checksum;
  (void)sink;
  return 0;
}
