// Frame decoding on arbitrary payloads: three setup bytes, then the video payload, which
// is decoded twice (a key frame, then a frame that uses the first as its reference).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/video/video_fuzz_input.h"
#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const videofuzz::Setup s = videofuzz::SetupFromHeader(data);
  VeldPlaneSet set;
  VeldStreamBuffers sb;
  if (!veld::video::PlaneSetAlloc(&set, s.width, s.height, s.sets, (s.movie_flags & VELD_OPEN_WITH_ALPHA) != 0)) return 0;
  if (!veld::video::StreamBuffersAlloc(&sb, s.width)) {
    veld::video::PlaneSetFree(&set);
    return 0;
  }
  const int32_t cols = (s.width + 15) / 16;
  std::vector<uint8_t> map(static_cast<size_t>(cols) * static_cast<size_t>((set.LumaHeight + 15) / 16));
  // The payload in its own exactly sized block, so any read past it is caught.
  std::vector<uint8_t> payload(data + 3, data + size);
  for (int frame = 0; frame < 2; ++frame) {
    std::fill(map.begin(), map.end(), 0);
    DecodeVideoPayload(&set, map.data(), cols, payload.data(), payload.data() + payload.size(), frame == 0, &sb,
                       s.movie_flags, s.header_flags);
  }
  veld::video::StreamBuffersFree(&sb);
  veld::video::PlaneSetFree(&set);
  return 0;
}
