/*
 * Builds movies and bare frame buffers in memory and checks where sound packets and video sections
 * are found inside them. The first test goes through the writer and an opened movie, so the
 * reported pointers and lengths can be compared with the pieces that went in. The second hands raw
 * bytes straight to the frame functions, which must return 0 for each malformed layout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/small_movies.h"
#include "veld/format/frame_payload.h"

using veld::MovieSpec;
using veld::MovieWriter;
using veldtest::Payload;

TEST(Payload, PacketsAndVideoSectionsOfAMovieFrame) {
  for (char rev : {'h', 'i'}) {
    MovieSpec spec;
    spec.Revision = rev;
    spec.VideoFlags = VELD_HEADER_ALPHA;
    spec.Tracks = {{100, 22050 | veld::kTrackDct, 0}, {100, 22050 | veld::kTrackDct, 1}};
    MovieWriter w(spec);
    auto alpha = Payload(12, 1), luma = Payload(20, 2), chroma = Payload(8, 3);
    auto video = veld::VideoData(rev, true, alpha, luma, chroma);
    auto packet = veld::SoundPacket(64, Payload(6, 4));
    // The second track gets an empty packet: asking for it still succeeds, with length 0, while
    // index 2 is past the two tracks and returns 0.
    w.AddFrame(video, true, {packet, {}});
    auto bytes = w.Build();
    VeldMovie* m = VeldOpenMemory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(m, nullptr);
    VeldSoundPacket p;
    ASSERT_EQ(VeldMovieSoundPacket(m, 0, &p), 1);
    // Length covers the whole packet: the 6 payload bytes and the 4 more that SoundPacket adds.
    ASSERT_EQ(p.Length, 10u);
    EXPECT_EQ(std::memcmp(p.Data, packet.data(), 10), 0);
    ASSERT_EQ(VeldMovieSoundPacket(m, 1, &p), 1);
    EXPECT_EQ(p.Length, 0u);
    EXPECT_EQ(VeldMovieSoundPacket(m, 2, &p), 0);
    VeldVideoSections v;
    ASSERT_EQ(VeldMovieVideo(m, &v), 1);
    EXPECT_GE(v.End - v.Start, static_cast<ptrdiff_t>(video.size()));  // plus the frame's padding
    EXPECT_LT(v.End - v.Start, static_cast<ptrdiff_t>(video.size() + 4));
    EXPECT_EQ(std::memcmp(v.Alpha, alpha.data(), 12), 0);
    EXPECT_EQ(v.AlphaEnd - v.Alpha, 12);
    EXPECT_EQ(std::memcmp(v.Luma, luma.data(), 20), 0);
    // Revision 'i' reports where luma stops; in 'h' luma runs to the end of the video, padding
    // included, and chroma is null.
    if (rev == 'i') {
      EXPECT_EQ(v.LumaEnd - v.Luma, 20);
      EXPECT_EQ(std::memcmp(v.Chroma, chroma.data(), 8), 0);
    } else {
      EXPECT_EQ(v.LumaEnd, v.End);
      EXPECT_EQ(v.Chroma, nullptr);
    }
    VeldClose(m);
  }
}

TEST(Payload, DamagedLayoutsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    uint32_t tracks, flags;
    int32_t old_codes;
  };
  auto word = [](uint32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The luma frames hold 8 bytes, 4 of them the word itself, so 9 reaches too far and 3 is too
  // small. Read as signed, 0xFFFFFFF0 would be -16 and pass a signed limit check.
  Case cases[] = {
      {"packet longer than the frame", cat(word(100), Payload(10, 0)), 1, 0, 1},
      {"packet length cut", {1, 2}, 1, 0, 1},
      {"missing luma word", {}, 0, 0, 0},
      {"luma word past the end", cat(word(9), Payload(4, 0)), 0, 0, 0},
      {"luma word below its own size", cat(word(3), Payload(4, 0)), 0, 0, 0},
      {"alpha word past the end", cat(word(0xFFFFFFF0u), Payload(4, 0)), 0, VELD_HEADER_ALPHA, 1},
  };
  for (auto& c : cases) {
    VeldVideoSections v;
    EXPECT_EQ(VeldFrameVideo(c.frame.data(), static_cast<uint32_t>(c.frame.size()), c.tracks, c.flags, c.old_codes, &v),
              0)
        << c.what;
  }
  VeldSoundPacket p;
  EXPECT_EQ(VeldFrameSoundPacket(nullptr, 0, 1, 0, &p), 0);
  // A frame of nothing but empty packets and no video is fine in old revisions.
  auto frame = cat(word(0), word(0));
  VeldVideoSections v;
  ASSERT_EQ(VeldFrameVideo(frame.data(), 8, 2, 0, 1, &v), 1);
  EXPECT_EQ(v.Start, v.End);
}
