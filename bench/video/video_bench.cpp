// Decode speed of writer-made movies (a key frame every 30 frames, then mostly skip,
// motion, residue and inter blocks), against memcpy of the same plane bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "tests/support/random_blocks.h"
#include "veld/enc/payload_writer.h"
#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"

namespace {

// Builds one synthetic movie per picture size, then times decoding its payloads in a loop and sets
// the result against copying the same number of plane bytes. The generator needs a plane set only
// for its dimensions, while the benchmark allocates its own planes and feeds them the payloads in
// generation order. The movies live in function statics, so repeated calls by the benchmark
// library do not encode them again.
struct Movie {
  int32_t w, h, cols;
  std::vector<std::vector<uint8_t>> frames;
  size_t bytes = 0;
};

Movie MakeMovie(int32_t w, int32_t h, int frames) {
  Movie m{w, h, (w + 15) / 16, {}, 0};
  VeldPlaneSet model;
  VeldStreamBuffers sb;
  veld::video::PlaneSetAlloc(&model, w, h, 2, false);
  veld::video::StreamBuffersAlloc(&sb, w);
  std::vector<uint8_t> map(static_cast<size_t>(m.cols * ((model.LumaHeight + 15) / 16)));
  // Seeding from the size alone makes runs repeatable: 640x480 gives 640 * 7 + 480 = 4960.
  veld::enc::EncRng rng(static_cast<uint64_t>(w) * 7 + static_cast<uint64_t>(h));
  for (int i = 0; i < frames; ++i) {
    // The key frame period here must match the i % 30 test passed to DecodeVideoPayload in
    // BM_Decode.
    const auto& mix = i % 30 == 0 ? enctest::kKeyframe : enctest::kRealistic;
    auto l = enctest::RandomPlane(rng, model.LumaWidth, model.LumaHeight, mix, false, false);
    auto c2 = enctest::RandomPlane(rng, model.ChromaWidth, model.ChromaHeight, mix, false, false);
    auto c3 = enctest::RandomPlane(rng, model.ChromaWidth, model.ChromaHeight, mix, false, false);
    veld::enc::EncFrame f;
    f.luma = l.data();
    f.slot2 = c2.data();
    f.slot3 = c3.data();
    std::vector<uint8_t> out;
    uint32_t count;
    if (!veld::enc::EncWriteVideoPayload(out, &model, map.data(), m.cols, f, sb.Size, 0, 0, {}, &count)) std::abort();
    // The size is added before the move below, which gives up the contents of out.
    m.bytes += out.size();
    m.frames.push_back(std::move(out));
  }
  veld::video::PlaneSetFree(&model);
  veld::video::StreamBuffersFree(&sb);
  return m;
}

void BM_Decode(benchmark::State& state) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  static Movie movies[2];
  // Every width other than 640 shares slot 1, which is filled once, so only one other size can be
  // registered.
  Movie& m = movies[w == 640 ? 0 : 1];
  if (m.frames.empty()) m = MakeMovie(w, h, 60);
  VeldPlaneSet set;
  VeldStreamBuffers sb;
  veld::video::PlaneSetAlloc(&set, w, h, 2, false);
  veld::video::StreamBuffersAlloc(&sb, w);
  std::vector<uint8_t> map(static_cast<size_t>(m.cols * ((set.LumaHeight + 15) / 16)));
  const size_t plane_bytes = static_cast<size_t>(set.LumaWidth * set.LumaHeight + 2 * set.ChromaWidth * set.ChromaHeight);

  // memcpy of the same plane bytes, as the physical bound.
  std::vector<uint8_t> a(plane_bytes, 1), b(plane_bytes);
  auto t0 = std::chrono::steady_clock::now();
  const int copies = 400;
  for (int i = 0; i < copies; ++i) {
    std::memcpy(b.data(), a.data(), plane_bytes);
    // Together with the clobber, this keeps the compiler from dropping copies whose result is
    // never read.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  double memcpy_per_frame =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / copies;

  // Each call starts with new planes, so it must begin at frame 0, a key frame.
  size_t i = 0;
  auto d0 = std::chrono::steady_clock::now();
  int64_t decoded = 0;
  for (auto _ : state) {
    const auto& f = m.frames[i];
    // Clearing the map is part of the timed work for each frame.
    std::fill(map.begin(), map.end(), 0);
    benchmark::DoNotOptimize(
        DecodeVideoPayload(&set, map.data(), m.cols, f.data(), f.data() + f.size(), i % 30 == 0, &sb, 0, 0));
    // After frame 59 the index wraps to 0, again a key frame.
    i = (i + 1) % m.frames.size();
    ++decoded;
  }
  double decode_per_frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - d0).count() /
                          static_cast<double>(decoded ? decoded : 1);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(decoded) * w * h / 1e6, benchmark::Counter::kIsRate);
  state.counters["memcpy_fps"] = 1.0 / memcpy_per_frame;
  // A value of 2 means decoding a frame takes twice as long as copying its planes; both times are
  // wall clock.
  state.counters["decode/memcpy"] = decode_per_frame / memcpy_per_frame;
  state.counters["KB/frame"] = static_cast<double>(m.bytes) / static_cast<double>(m.frames.size()) / 1024.0;
  veld::video::PlaneSetFree(&set);
  veld::video::StreamBuffersFree(&sb);
}

BENCHMARK(BM_Decode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace
