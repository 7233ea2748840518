#include "output/audio_track_encoder.h"

#include <algorithm>
#include <cstring>

#include "output/audio_encoder.h"

namespace output {

uint32_t AudioTrackDescriptor(uint32_t sampleRate, uint32_t channels, bool dct) {
  uint32_t d = (sampleRate & 0xFFFF) | 0x40000000u;  // 16-bit output
  if (channels == 2) d |= 0x20000000u;
  d |= dct ? 0x10000000u : 0x80000000u;
  return d;
}

bool EncodeAudioTrack(const WaveSound& sound, uint32_t level, bool dct, uint32_t fpsNum, uint32_t fpsDen,
                      EncodedAudioTrack& track) {
  if (fpsNum == 0 || fpsDen == 0) return false;
  VeldAudioEncoder* e = CreateAudioEncoder(sound.sampleRate, sound.channels, dct);
  if (!e) return false;
  track = EncodedAudioTrack{};
  track.descriptor = AudioTrackDescriptor(sound.sampleRate, sound.channels, dct);
  const uint64_t frameBytes = uint64_t{2} * sound.channels;
  const uint64_t total = uint64_t{sound.samples.size()} * 2;
  const uint8_t* input = reinterpret_cast<const uint8_t*>(sound.samples.data());
  uint64_t fed = 0, decodedTotal = 0;
  std::vector<uint8_t> packet;
  uint32_t packetBytes = 0;
  auto closePacket = [&]() {
    for (int i = 0; i < 4; ++i) packet[i] = static_cast<uint8_t>(packetBytes >> (8 * i));
    track.largestPacketBytes = std::max(track.largestPacketBytes, packetBytes);
    track.packets.push_back(std::move(packet));
    packet.assign(4, 0);
    packetBytes = 0;
  };
  packet.assign(4, 0);
  while (decodedTotal < total) {
    // Bytes of decoded sound due by the end of the current frame.
    const uint64_t frame = track.packets.size() + 1;
    const uint64_t due = std::min(total, frame * sound.sampleRate * fpsDen / fpsNum * frameBytes);
    if (decodedTotal >= due) {  // a frame shorter than a block may get an empty packet
      closePacket();
      continue;
    }
    const uint32_t start = e->FirstBlock ? 0 : e->OverlapBytes;
    const uint64_t take = std::min<uint64_t>(e->BlockBytes - start, total - fed);
    std::memcpy(reinterpret_cast<uint8_t*>(e->Window) + start, input + fed, take);
    fed += take;
    const uint8_t* bytes = nullptr;
    uint32_t decoded = 0;
    const uint32_t size = EncodeAudioBlock(e, level, static_cast<uint32_t>(take), &bytes, &decoded);
    if (decoded == 0) break;
    packet.insert(packet.end(), bytes, bytes + size);
    packetBytes += decoded;
    decodedTotal += decoded;
  }
  if (packetBytes > 0) closePacket();
  FreeAudioEncoder(e);
  return true;
}

}  // namespace output
