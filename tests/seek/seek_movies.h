// Test movies for seeking: coded video with keyframes every 8 frames and, optionally, one
// sound track.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/random_blocks.h"
#include "veld/enc/payload_writer.h"
#include "veld/format/movie_writer.h"
#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"

namespace seektest {

constexpr uint32_t kMono16 = 22050 | veld::kTrackDct | veld::kTrack16Bit;
constexpr uint32_t kMono8 = 22050 | veld::kTrackDct;

inline std::vector<uint8_t> Bits(veld::enc::EncRng& rng, size_t bytes) {
  std::vector<uint8_t> b(bytes);
  for (auto& x : b) x = static_cast<uint8_t>(rng.Next());
  return b;
}

constexpr int32_t kW = 48, kH = 32;
constexpr int kFrames = 40;
inline bool IsKeyFrame(int n) { return n % 8 == 1; }  // 1, 9, 17, 25, 33

// A keyframe must not depend on the frames before it: skipped blocks and scaled blocks
// whose sub-type draws nothing would leave the old picture in place.
inline std::vector<veld::enc::EncBlock> Plane(veld::enc::EncRng& rng, int32_t w, int32_t h, bool key) {
  auto g = enctest::RandomPlane(rng, w, h, key ? enctest::kKeyframe : enctest::kRealistic, false, false);
  if (key) {
    for (veld::enc::EncBlock& b : g) {
      if (b.type == 0) b.type = 6;  // (also the unused cells a scaled block covers)
      if (b.type == 1 && b.sub != 3 && b.sub != 5 && b.sub != 6 && b.sub != 8 && b.sub != 9) b.sub = 6;
    }
  }
  return g;
}

// Keyframes every 8 frames, random blocks in between; 400 bytes of sound a frame.
inline std::vector<uint8_t> VideoMovie(uint32_t rate, bool with_sound) {
  veld::MovieSpec spec;
  spec.Width = kW;
  spec.Height = kH;
  spec.RateNum = rate;
  spec.RateDen = 1;
  if (with_sound) spec.Tracks.push_back({1024, kMono16, 0});
  veld::MovieWriter writer(spec);
  VeldPlaneSet model{};
  if (!veld::video::PlaneSetAlloc(&model, kW, kH, 2, false)) return {};
  const int32_t cols = (kW + 15) / 16;
  std::vector<uint8_t> map(static_cast<size_t>(cols * ((model.LumaHeight + 15) / 16)));
  uint32_t sizes[VELD_STREAM_COUNT];
  veld::video::StreamBufferSizes(kW, sizes);
  veld::enc::EncRng rng(77);
  for (int n = 1; n <= kFrames; ++n) {
    const bool key = IsKeyFrame(n);
    auto l = Plane(rng, model.LumaWidth, model.LumaHeight, key);
    auto c2 = Plane(rng, model.ChromaWidth, model.ChromaHeight, key);
    auto c3 = Plane(rng, model.ChromaWidth, model.ChromaHeight, key);
    veld::enc::EncFrame f;
    f.luma = l.data();
    f.slot2 = c2.data();
    f.slot3 = c3.data();
    std::vector<uint8_t> video;
    uint32_t count = 0;
    if (!veld::enc::EncWriteVideoPayload(video, &model, map.data(), cols, f, sizes, 0, 0, veld::enc::EncPlaneOptions{}, &count)) {
      veld::video::PlaneSetFree(&model);
      return {};  // the movie cannot be made: the tests fail on the empty result
    }
    std::vector<std::vector<uint8_t>> packets;
    if (with_sound) packets.push_back(veld::SoundPacket(400, Bits(rng, 120)));
    writer.AddFrame(std::move(video), key, std::move(packets));
  }
  veld::video::PlaneSetFree(&model);
  return writer.Build();
}

}  // namespace seektest
