/*
 * Encodes synthetic pictures with the TOVOFlic writer and checks the files from three sides:
 * header fields and chunk sizes read straight from the bytes, pixels and palettes as the TOVFlic
 * reader returns them, and a raw dump compared with that reader. MakeMovie produces pictures and
 * palettes, WriteMovie puts them through create, put and close, and Frames splits the finished
 * file into chunks. Files are read back after the close, and WriteMovie compares its return value
 * with the size on disk. Randomness comes from fixed seeds, so a failing frame can be reproduced.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "include/tovutil_flic.h"
#include "input/flic/flic_chunks.h"
#include "tests/support/temp_files.h"
#include "util/endian.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct SubChunk {
  uint16_t type;
  Bytes data;
};
struct FrameChunk {
  // Includes the 16-byte frame header, so an empty frame has size 16.
  uint32_t size;
  // The count from the frame header, kept beside `sub` so a test can check that both agree.
  uint16_t chunks;
  std::vector<SubChunk> sub;
};

// The frame chunks of a written file, walked by their sizes.
std::vector<FrameChunk> Frames(const Bytes& file) {
  std::vector<FrameChunk> out;
  // The first frame chunk follows the 128-byte file header. At least 16 bytes, one frame header,
  // must remain for another turn.
  for (size_t at = 128; at + 16 <= file.size();) {
    FrameChunk f{veld::LoadLE32(&file[at]), veld::LoadLE16(&file[at + 6]), {}};
    EXPECT_EQ(veld::LoadLE16(&file[at + 4]), 0xF1FA);
    // A sub-chunk's size counts its own 6-byte header, so the payload is size - 6 bytes long.
    for (size_t c = at + 16; c + 6 <= at + f.size;) {
      const uint32_t size = veld::LoadLE32(&file[c]);
      f.sub.push_back({veld::LoadLE16(&file[c + 4]), Bytes(file.begin() + c + 6, file.begin() + c + size)});
      c += size;
    }
    // A size under 16 cannot cover the header, and 0 would keep the walk on the same spot for
    // ever, so the walk ends without storing the frame.
    if (f.size < 16) break;
    at += f.size;
    out.push_back(std::move(f));
  }
  return out;
}

struct Movie {
  int32_t width, height;
  std::vector<Bytes> frames;
  std::vector<Bytes> palettes;  // empty: no palette passed
};

// 768 bytes are 256 entries of three. Drawing them advances the caller's generator, so moving this
// call changes the random pictures that follow.
Bytes RandomPalette(std::mt19937& rng) {
  Bytes p(768);
  for (auto& v : p) v = static_cast<uint8_t>(rng());
  return p;
}

// A movie that exercises the encoders: a smooth first picture, sparse and dense changes,
// long runs, wide gaps inside rows, an unchanged frame, a palette-only change, noise.
Movie MakeMovie(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Movie m{width, height, {}, {}};
  const size_t area = size_t(width) * height;
  Bytes pic(area);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) pic[size_t(y) * width + x] = static_cast<uint8_t>((x / 7 + y / 5) & 0x3F);
  Bytes pal = RandomPalette(rng);
  // Stores copies, so the edits that follow leave earlier frames as they were; a null palette
  // becomes an empty entry that WriteMovie turns back into null.
  auto push = [&](const Bytes* palette) {
    m.frames.push_back(pic);
    m.palettes.push_back(palette ? *palette : Bytes{});
  };
  push(&pal);
  for (int i = 0; i < 6; ++i) {  // sparse changes
    for (int k = 0; k < 20; ++k) pic[rng() % area] = static_cast<uint8_t>(rng());
    push(nullptr);
  }
  push(nullptr);  // unchanged
  // Flipping bits with a non-zero mask is sure to change the byte; here entry 7's first and entry
  // 200's last component.
  pal[3 * 7] ^= 0xFF;
  pal[3 * 200 + 2] ^= 0x0F;
  push(&pal);  // palette only
  for (int32_t y = 0; y < height; y += 3)  // long runs and both row ends
    std::memset(&pic[size_t(y) * width], static_cast<uint8_t>(y), size_t(width));
  push(nullptr);
  for (int32_t y = 0; y < height; ++y) {  // changes far apart inside rows
    pic[size_t(y) * width] ^= 1;
    pic[size_t(y) * width + width - 1] ^= 2;
  }
  push(nullptr);
  // RoundTripsThroughTheReader expects the noise as the second last of the 13 frames; another
  // picture pushed after it would shift that index.
  for (auto& v : pic) v = static_cast<uint8_t>(rng());  // noise
  push(nullptr);
  for (size_t i = 0; i < area; i += 3) pic[i] = 9;  // dense, partly repeating
  push(nullptr);
  return m;
}

std::string WriteMovie(const Movie& m, const std::string& path, int32_t speed = 50) {
  TOVOFlic* w = TOVOFlicCreate(path.c_str(), m.width, m.height, speed);
  EXPECT_NE(w, nullptr);
  if (!w) return path;
  for (size_t i = 0; i < m.frames.size(); ++i)
    EXPECT_EQ(TOVOFlicPutNext(w, m.frames[i].data(), m.palettes[i].empty() ? nullptr : m.palettes[i].data()), 1);
  const uint32_t size = TOVOFlicClose(w);
  EXPECT_EQ(size, testsupport::ReadAll(path).size());
  return path;
}

class FlicWriter : public ::testing::Test {
 protected:
  testsupport::TempDir dir_{"flic_writer"};
};

TEST_F(FlicWriter, CreateRules) {
  EXPECT_EQ(TOVOFlicCreate(dir_.File("odd").c_str(), 321, 200, 0), nullptr);
  EXPECT_EQ(TOVOFlicCreate(dir_.File("none").c_str(), 0, 200, 0), nullptr);
  // A negative speed goes unchanged into the field at 26 and, divided by 100, into the speed
  // field: 3333 / 100 = 33. With 40 the field at 26 stays 0 and the reader derives -40 x 100 =
  // -4000. Speed 0 reads back as -20000.
  struct Case {
    int32_t speed;
    uint32_t header_speed;
    int32_t creator;
    int32_t code;
  } cases[] = {{-3333, 33, -3333, -3333}, {40, 40, 0, -4000}, {0, 0, 0, -20000}};
  for (const Case& c : cases) {
    TOVOFlic* w = TOVOFlicCreate(dir_.File("anim").c_str(), 320, 200, c.speed);
    ASSERT_NE(w, nullptr);
    TOVOFlicClose(w);
    // The writer was given `anim` and appended the extension; the reader below finds the file by
    // the bare name too.
    const Bytes file = testsupport::ReadAll(dir_.File("anim.flc"));
    ASSERT_EQ(file.size(), 128u);  // no frame, no ring frame
    EXPECT_EQ(veld::LoadLE32(&file[16]), c.header_speed);
    EXPECT_EQ(static_cast<int32_t>(veld::LoadLE32(&file[26])), c.creator);
    EXPECT_EQ(veld::LoadLE16(&file[38]), 6);
    EXPECT_EQ(veld::LoadLE16(&file[40]), 5);
    TOVFlic* r = TOVFlicOpen(dir_.File("anim").c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->frame_duration_code, c.code);
    TOVFlicClose(r);
  }
  EXPECT_EQ(TOVOFlicPutNext(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(TOVOFlicClose(nullptr), 0u);
}

// Every written frame reads back the same through our reader; the header and the chunk
// types follow the encoder choices; the ring frame leads back to the first picture.
TEST_F(FlicWriter, RoundTripsThroughTheReader) {
  // 320 x 200 takes other aspect and delta choices than the rest, 318 needs padding columns, 2 x 1
  // is tiny, and 600 allows gaps of more than 255 bytes in a row.
  const std::pair<int32_t, int32_t> sizes[] = {{320, 200}, {64, 48}, {318, 200}, {2, 1}, {600, 3}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const Movie m = MakeMovie(width, height, static_cast<uint32_t>(width * 7 + height));
    const std::string path = WriteMovie(m, dir_.File("rt.flc"));
    const Bytes file = testsupport::ReadAll(path);
    EXPECT_EQ(veld::LoadLE32(&file[0]), file.size());
    EXPECT_EQ(veld::LoadLE16(&file[6]), m.frames.size());
    EXPECT_EQ(veld::LoadLE16(&file[38]), width == 320 && height == 200 ? 6 : 1);

    const std::vector<FrameChunk> chunks = Frames(file);
    // One chunk more than pictures: the ring frame at the end, which the header's frame count
    // leaves out.
    ASSERT_EQ(chunks.size(), m.frames.size() + 1);
    EXPECT_EQ(veld::LoadLE32(&file[84]), 128 + chunks[0].size);
    const uint16_t delta = width == 320 && height == 200 ? 12 : 7;
    const size_t area = size_t(width) * height;
    for (size_t i = 1; i < m.frames.size(); ++i) {
      const bool same = m.frames[i] == m.frames[i - 1];
      const FrameChunk& c = chunks[i];
      EXPECT_EQ(c.sub.size(), c.chunks);
      // A palette chunk has type 4 and comes before the pixel chunk, so if the last sub-chunk is a
      // palette, the frame has no pixel chunk.
      const SubChunk* pixels = c.sub.empty() || c.sub.back().type == 4 ? nullptr : &c.sub.back();
      if (same) {
        EXPECT_EQ(pixels, nullptr) << "frame " << i;
        if (m.palettes[i].empty()) {
          EXPECT_EQ(c.size, 16u);
        }
      } else if (pixels && pixels->type == 16) {
        EXPECT_EQ(pixels->data.size(), area);
      } else if (pixels && pixels->type != 15) {
        // Past types 16 (raw) and 15, what remains has to be the delta type for this size, and
        // shorter than one byte per pixel.
        EXPECT_EQ(pixels->type, delta) << "frame " << i;
        EXPECT_LT(pixels->data.size(), area);
      }
    }
    if (area >= 64) {
      EXPECT_EQ(chunks[m.frames.size() - 2].sub.back().type, 16) << "noise is stored raw";
    }

    TOVFlic* r = TOVFlicOpen(path.c_str());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->frame_count, static_cast<int32_t>(m.frames.size()));
    Bytes frame(size_t(r->pitch) * r->padded_height);
    Bytes palette = m.palettes[0];
    for (size_t i = 0; i < m.frames.size(); ++i) {
      const int32_t got = TOVFlicGetNext(r, frame.data());
      // Code 2 means a new palette: in this movie frame 0 and the palette-only frame 8; the others
      // return 1.
      const bool new_palette = !m.palettes[i].empty() && m.palettes[i] != palette;
      EXPECT_EQ(got, i == 0 || new_palette ? 2 : 1) << "frame " << i;
      if (!m.palettes[i].empty()) palette = m.palettes[i];
      EXPECT_EQ(Bytes(r->palette, r->palette + 768), palette) << "frame " << i;
      for (int32_t y = 0; y < r->padded_height; ++y)
        for (int32_t x = 0; x < r->pitch; ++x) {
          // Pixels outside the picture, up to the pitch and padded height, must read as index 0.
          const uint8_t want = x < width && y < height ? m.frames[i][size_t(y) * width + x] : 0;
          ASSERT_EQ(frame[size_t(y) * r->pitch + x], want) << "frame " << i << " at " << x << "," << y;
        }
    }
    // The ring frame applied to the last picture gives the first one back.
    Bytes ring_frame(frame);
    // Still the palette changed in frame 8, so the match with the first one below proves that the
    // ring frame carries a palette.
    Bytes ring_palette(r->palette, r->palette + 768);
    const flic::FrameView view{ring_frame.data(), r->pitch, width, height};
    for (const SubChunk& s : chunks.back().sub)
      flic::ApplyChunk(s.type, s.data.data(), s.data.size(), view, ring_palette.data());
    for (int32_t y = 0; y < height; ++y)
      ASSERT_EQ(0, std::memcmp(&ring_frame[size_t(y) * r->pitch], &m.frames[0][size_t(y) * width], size_t(width)));
    EXPECT_EQ(ring_palette, m.palettes[0]);
    TOVFlicClose(r);
  }
}

// Random sparse edits on a random picture: the delta encoders' packet limits (skips past
// 254 or 255 bytes, 127-long runs and literals) decode to the same pixels.
TEST_F(FlicWriter, RandomEditsDecodeExactly) {
  std::mt19937 rng(7);
  for (auto [width, height] : {std::pair{320, 200}, std::pair{700, 40}}) {
    Movie m{width, height, {}, {}};
    Bytes pic(size_t(width) * height);
    Bytes pal = RandomPalette(rng);
    for (int i = 0; i < 24; ++i) {
      const int edits = 1 << (i % 10);
      for (int k = 0; k < edits; ++k) {
        const size_t at = rng() % pic.size();
        const size_t n = std::min<size_t>(rng() % 300, pic.size() - at);
        const uint8_t v = static_cast<uint8_t>(rng() % 4);
        // Odd edits write one value n times, which suits runs; even ones write random values 0 to
        // 2, which give literals and chance repeats.
        for (size_t j = 0; j < n; ++j) pic[at + j] = (k & 1) ? v : static_cast<uint8_t>(rng() % 3);
      }
      m.frames.push_back(pic);
      m.palettes.push_back(i == 0 ? pal : Bytes{});
    }
    const std::string path = WriteMovie(m, dir_.File("edits.flc"));
    TOVFlic* r = TOVFlicOpen(path.c_str());
    ASSERT_NE(r, nullptr);
    Bytes frame(size_t(r->pitch) * r->padded_height);
    for (size_t i = 0; i < m.frames.size(); ++i) {
      TOVFlicGetNext(r, frame.data());
      for (int32_t y = 0; y < height; ++y)
        ASSERT_EQ(0, std::memcmp(&frame[size_t(y) * r->pitch], &m.frames[i][size_t(y) * width], size_t(width)))
            << width << "x" << height << " frame " << i << " row " << y;
    }
    TOVFlicClose(r);
  }
}

// The header's 16-bit frame count saturates instead of wrapping.
TEST_F(FlicWriter, LongAnimationsCountAtMost65535Frames) {
  TOVOFlic* w = TOVOFlicCreate(dir_.File("long.flc").c_str(), 2, 1, 40);
  ASSERT_NE(w, nullptr);
  const uint8_t pixels[2] = {1, 2};
  // Two frames past the limit: a wrapping counter would end at 65537 - 65536 = 1.
  for (int i = 0; i < 65537; ++i) ASSERT_EQ(TOVOFlicPutNext(w, pixels, nullptr), 1);
  TOVOFlicClose(w);
  const Bytes file = testsupport::ReadAll(dir_.File("long.flc"));
  EXPECT_EQ(veld::LoadLE16(&file[6]), 65535);
}

// A full disk: the frame whose bytes could not be written reports it, so do the frames
// after it, and closing still frees everything.
TEST_F(FlicWriter, WriteErrorsAreReported) {
  const std::string path = dir_.File("full.flc");
  // Writes through the link reach /dev/full, which fails them with a full-disk error.
  if (symlink("/dev/full", path.c_str()) != 0) GTEST_SKIP() << "no /dev/full to write to";
  TOVOFlic* w = TOVOFlicCreate(path.c_str(), 320, 200, 40);
  ASSERT_NE(w, nullptr);
  std::mt19937 rng(3);
  const Bytes pal = RandomPalette(rng);
  Bytes noise(size_t(320) * 200);
  // Collected instead of checked one by one, because buffering can let an early frame succeed
  // before its bytes reach the disk.
  std::vector<int32_t> results;
  for (int i = 0; i < 3; ++i) {
    for (auto& v : noise) v = static_cast<uint8_t>(rng());  // stored raw: fills the file buffer
    results.push_back(TOVOFlicPutNext(w, noise.data(), pal.data()));
  }
  EXPECT_EQ(results.back(), 0);
  EXPECT_EQ(w->error, 1);
  // Counts the frames put, including those that failed.
  EXPECT_EQ(w->frames_written, 3);
  TOVOFlicClose(w);
}

TEST_F(FlicWriter, DumpHoldsEveryFrameOnceWithItsPalette) {
  const Movie m = MakeMovie(30, 6, 3);
  const std::string path = WriteMovie(m, dir_.File("dump.flc"));
  const std::string raw = dir_.File("dump.raw");
  ASSERT_EQ(FlicDumpRaw(path.c_str(), raw.c_str()), static_cast<int32_t>(m.frames.size()));
  const Bytes dump = testsupport::ReadAll(raw);
  // 30 x 6 is padded to 32 x 8, so a frame takes 768 + 256 = 1024 bytes, palette first.
  const size_t frame_size = 768 + 32 * 8;
  ASSERT_EQ(dump.size(), m.frames.size() * frame_size);
  TOVFlic* r = TOVFlicOpen(path.c_str());
  ASSERT_NE(r, nullptr);
  Bytes frame(32 * 8);
  for (size_t i = 0; i < m.frames.size(); ++i) {
    TOVFlicGetNext(r, frame.data());
    EXPECT_EQ(0, std::memcmp(&dump[i * frame_size], r->palette, 768)) << i;
    EXPECT_EQ(0, std::memcmp(&dump[i * frame_size + 768], frame.data(), frame.size())) << i;
  }
  TOVFlicClose(r);
  EXPECT_EQ(FlicDumpRaw(dir_.File("missing.flc").c_str(), raw.c_str()), -1);

  // The command-line form writes the same dump and reports a missing file.
  const std::string tool = dir_.File("tool.raw");
  EXPECT_EQ(std::system((std::string(TOVTOOL_PATH) + " flic " + path + " -o " + tool + " >/dev/null").c_str()), 0);
  EXPECT_EQ(testsupport::ReadAll(tool), dump);
  EXPECT_NE(std::system((std::string(TOVTOOL_PATH) + " flic " + dir_.File("missing.flc") + " -o " + tool +
                         " 2>/dev/null").c_str()),
            0);
}

}  // namespace
