#include "output/audio_track_encoder.h"

#include <algorithm>
#include <cstring>

#include "output/audio_encoder.h"

namespace veld::output {

uint32_t AudioTrackDescriptor(uint32_t sample_rate, uint32_t channels, bool dct) {
  uint32_t d = (sample_rate & 0xFFFF) | 0x40000000u;  // 16-bit output
  if (channels == 2) d |= 0x20000000u;
  d |= dct ? 0x10000000u : 0x80000000u;
  return d;
}

uint64_t SoundSamplesDue(uint64_t frame, uint32_t sample_rate, uint32_t fps_num, uint32_t fps_den, uint32_t lead_ms) {
  if (fps_num == 0) return 0;
  // rate x (frame x den / num + lead / 1000), rounded; 128-bit so that no rate, frame count
  // or lead can overflow it.
  using u128 = unsigned __int128;
  const u128 num = u128{sample_rate} * (u128{frame} * fps_den * 1000u + u128{lead_ms} * fps_num);
  const u128 den = u128{fps_num} * 1000u;
  const u128 due = (num + den / 2) / den;
  return due > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(due);
}

bool EncodeAudioTrack(const WaveSound& sound, uint32_t level, bool dct, uint32_t fps_num, uint32_t fps_den,
                      EncodedAudioTrack& track, uint32_t lead_ms) {
  if (fps_num == 0 || fps_den == 0) return false;
  VeldAudioEncoder* e = CreateAudioEncoder(sound.sample_rate, sound.channels, dct);
  if (!e) return false;
  track = EncodedAudioTrack{};
  track.descriptor = AudioTrackDescriptor(sound.sample_rate, sound.channels, dct);
  const uint64_t frame_bytes = uint64_t{2} * sound.channels;
  const uint64_t total = uint64_t{sound.samples.size()} * 2;
  const uint8_t* input = reinterpret_cast<const uint8_t*>(sound.samples.data());
  uint64_t fed = 0, decoded_total = 0;
  std::vector<uint8_t> packet;
  uint32_t packet_bytes = 0;
  auto close_packet = [&]() {
    for (int i = 0; i < 4; ++i) packet[i] = static_cast<uint8_t>(packet_bytes >> (8 * i));
    track.largest_packet_bytes = std::max(track.largest_packet_bytes, packet_bytes);
    track.packets.push_back(std::move(packet));
    packet.assign(4, 0);
    packet_bytes = 0;
  };
  packet.assign(4, 0);
  while (decoded_total < total) {
    // Bytes of decoded sound due by the end of the current frame.
    const uint64_t frame = track.packets.size() + 1;
    const uint64_t due_samples = SoundSamplesDue(frame, sound.sample_rate, fps_num, fps_den, lead_ms);
    const uint64_t due = due_samples >= total / frame_bytes ? total : due_samples * frame_bytes;
    if (decoded_total >= due) {  // a frame shorter than a block may get an empty packet
      close_packet();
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
    packet_bytes += decoded;
    decoded_total += decoded;
  }
  if (packet_bytes > 0) close_packet();
  FreeAudioEncoder(e);
  // Frames that the sound still spans after its last packet get no packet.
  const uint64_t samples = total / frame_bytes;
  uint64_t frames = 0;
  if (samples > 0) {
    // The first frame whose end (without lead) reaches the end of the sound.
    const unsigned __int128 n = static_cast<unsigned __int128>(samples) * fps_num;
    const unsigned __int128 d = static_cast<unsigned __int128>(sound.sample_rate) * fps_den;
    frames = d ? static_cast<uint64_t>((n + d - 1) / d) : 0;
  }
  while (track.packets.size() < frames) track.packets.emplace_back();
  return true;
}

}  // namespace veld::output
