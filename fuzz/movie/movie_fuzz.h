// What both container fuzz targets do with a track once the container has been read: a few
// pictures out of order through the decoder, and a little sound from two places.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "input/movie/media.h"
#include "input/movie/packet_sound.h"

namespace moviefuzz {

inline void Pictures(input::ByteSource* source, const std::vector<input::MediaSample>& samples,
                     std::unique_ptr<input::VideoDecoder> decoder, bool intra) {
  if (!decoder) return;
  input::VideoStepper stepper(source, &samples, std::move(decoder), intra);
  input::MoviePicture pic;
  const uint32_t n = uint32_t(std::min<size_t>(samples.size(), 6));
  for (uint32_t i : {0u, 1u, 2u, 1u, n ? n - 1 : 0u}) stepper.Show(std::min(i, n ? n - 1 : 0u), &pic);
}

inline void Sound(input::ByteSource* source, const std::vector<input::MediaSample>& samples,
                  std::unique_ptr<input::SoundDecoder> decoder, uint32_t pcm_bytes) {
  if (!decoder) return;
  std::vector<input::MediaSample> packets(samples.begin(), samples.begin() + long(std::min<size_t>(samples.size(), 64)));
  input::PacketSound sound(source, std::move(packets), std::move(decoder), pcm_bytes);
  std::vector<uint8_t> buf(8192);
  sound.Read(buf.data(), buf.size());
  sound.Seek(sound.TotalFrames() / 2);
  sound.Read(buf.data(), buf.size());
}

}  // namespace moviefuzz
