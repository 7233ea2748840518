// AVI output: the file's structure field by field, frames and sound read back through our
// AVI reader and the graphics and sound inputs, Motion-JPEG within a PSNR bound, palette
// changes, and OpenDML parts past a small forced RIFF limit.
#include <gtest/gtest.h>

#include <filesystem>

#include "input/avi_file.h"
#include "input/riff.h"
#include "output/avi_writer.h"
#include "tests/output/ogfile_fixture.h"
#include "tests/support/temp_files.h"

namespace {

using ogtest::Bytes;
namespace fs = std::filesystem;

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

struct Written {
  std::vector<Bytes> frames;  // R, G, B rows
  Bytes sound;
  std::vector<uint32_t> amounts;
};

// Writes `count` frames with 16-bit mono sound at 22,050 Hz through the amount protocol.
Written WriteClip(const std::string& name, int w, int h, int count, bool eight, uint32_t flags, bool sound = true,
                  bool moving_palette = false) {
  Written out;
  OGFile* f = OGFileCreate(nullptr, name.c_str(), count, 30, 1, w, h, w + 3, ogtest::Record,
                           OGFILE_NO_QUESTION | flags, eight ? 1 : 0);
  if (!f) return out;
  uint32_t sample = 0;
  for (int k = 0; k < count; ++k) {
    if (eight) {
      const Bytes px = ogtest::Frame8(w, h, w + 3, k), pal = ogtest::Palette(moving_palette ? k / 3 : 0);
      OGFilePut(f, px.data(), pal.data());
      out.frames.push_back(ogtest::Rgb8(px, pal, w, h, w + 3));
    } else {
      const Bytes px = ogtest::Frame32(w, h, w + 3, k);
      OGFilePut(f, px.data(), nullptr);
      out.frames.push_back(ogtest::Rgb32(px, w, h, w + 3));
    }
    if (!sound) continue;
    const uint32_t n = OGFilePutSoundAmount(f, 22050, 16, 1);
    out.amounts.push_back(n);
    Bytes pcm(n);
    for (uint32_t i = 0; i + 1 < n; i += 2, ++sample) {
      const uint16_t v = uint16_t(sample * 37);
      pcm[i] = uint8_t(v);
      pcm[i + 1] = uint8_t(v >> 8);
    }
    EXPECT_EQ(OGFilePutSound(f, pcm.data(), int32_t(n)), int32_t(n));
    out.sound.insert(out.sound.end(), pcm.begin(), pcm.end());
  }
  EXPECT_EQ(f->error, 0);
  EXPECT_EQ(f->frame_number, count);
  OGFileClose(f);
  return out;
}

// Top-level and hdrl chunks of the file, for the structure checks.
struct Layout {
  std::vector<input::RiffChunk> riffs;
  std::vector<std::string> movi_order;  // chunk ids of the first 'movi' list
  Bytes avih, vstrh, vstrf, sstrh, sstrf;
  bool indx = false, odml = false, idx1 = false;
  uint64_t movi_type = 0;  // offset of the first movi list's type field
  Bytes idx1_body;
};

Layout Walk(const std::string& path) {
  Layout l;
  auto src = input::OpenFileSource(path);
  input::RiffWalker top(src.get(), 0, src->Size());
  input::RiffChunk c;
  while (top.Next(&c)) l.riffs.push_back(c);
  if (l.riffs.empty()) return l;
  input::RiffWalker in(src.get(), l.riffs[0].data, l.riffs[0].End());
  int strl = 0;
  while (in.Next(&c)) {
    if (c.list_type == input::FourCC('h', 'd', 'r', 'l')) {
      input::RiffWalker h(src.get(), c.data, c.End());
      input::RiffChunk d;
      while (h.Next(&d)) {
        if (d.id == input::FourCC('a', 'v', 'i', 'h')) input::ReadChunkData(src.get(), d, 4096, &l.avih);
        if (d.list_type == input::FourCC('o', 'd', 'm', 'l')) l.odml = true;
        if (d.list_type != input::FourCC('s', 't', 'r', 'l')) continue;
        input::RiffWalker s(src.get(), d.data, d.End());
        input::RiffChunk e;
        while (s.Next(&e)) {
          if (e.id == input::FourCC('s', 't', 'r', 'h')) input::ReadChunkData(src.get(), e, 4096, strl ? &l.sstrh : &l.vstrh);
          if (e.id == input::FourCC('s', 't', 'r', 'f')) input::ReadChunkData(src.get(), e, 4096, strl ? &l.sstrf : &l.vstrf);
          if (e.id == input::FourCC('i', 'n', 'd', 'x')) l.indx = true;
        }
        ++strl;
      }
    } else if (c.list_type == input::FourCC('m', 'o', 'v', 'i') && l.movi_order.empty()) {
      l.movi_type = c.data - 4;
      input::RiffWalker m(src.get(), c.data, c.End());
      input::RiffChunk d;
      while (m.Next(&d)) l.movi_order.push_back(input::FourCCText(d.id));
    } else if (c.id == input::FourCC('i', 'd', 'x', '1')) {
      l.idx1 = true;
      input::ReadChunkData(src.get(), c, 1 << 24, &l.idx1_body);
    }
  }
  return l;
}

TEST(AviOutput, SoundAmountsFollowTheLead) {
  testsupport::TempDir dir("avi_amount");
  const Written w = WriteClip(dir.File("a.avi"), 8, 6, 40, false, OGFILE_CODEC_DIB);
  ASSERT_EQ(w.amounts.size(), 40u);
  // (22050 x 3 / 4 + 3) rounded down to a multiple of 4 = 16,540 samples of 2 bytes, then
  // one frame's share at 30 frames a second.
  EXPECT_EQ(w.amounts[0], 33080u);
  EXPECT_EQ(w.amounts[1], 1470u);
  EXPECT_EQ(w.amounts[2], 1470u);
  // 40 frames take 40 x 1470 bytes in all: the lead runs out the last frames' share.
  uint64_t total = 0;
  for (uint32_t a : w.amounts) total += a;
  EXPECT_EQ(total, 58800u);
  EXPECT_EQ(w.amounts.back(), 0u);
  // At 29.97 frames a second a frame's share is no whole number of samples: the amounts are
  // whole blocks, and all the sound due is handed over.
  {
    OGFile* f = OGFileCreate(nullptr, dir.File("ntsc.avi").c_str(), 300, 30000, 1001, 8, 6, 8, ogtest::Record,
                             OGFILE_NO_QUESTION, 0);
    ASSERT_NE(f, nullptr);
    const Bytes px = ogtest::Frame32(8, 6, 8, 0);
    uint64_t sum = 0;
    std::vector<uint8_t> pcm;
    for (int k = 0; k < 300; ++k) {
      OGFilePut(f, px.data(), nullptr);
      const uint32_t n = OGFilePutSoundAmount(f, 22050, 16, 1);
      EXPECT_EQ(n % 2, 0u) << k;
      pcm.assign(n, 0);
      EXPECT_EQ(OGFilePutSound(f, pcm.data(), int32_t(n)), int32_t(n));
      sum += n;
    }
    EXPECT_EQ(sum, 44100ull * 300 * 1001 / 30000 / 2 * 2);
    OGFileClose(f);
  }
  // A movie shorter than the lead gets only the sound of its frames.
  const Written s = WriteClip(dir.File("b.avi"), 8, 6, 4, false, OGFILE_CODEC_DIB);
  EXPECT_EQ(s.amounts, (std::vector<uint32_t>{5880, 0, 0, 0}));
}

TEST(AviOutput, StructureFieldByField) {
  testsupport::TempDir dir("avi_struct");
  const std::string path = dir.File("s.avi");
  const int w = 10, h = 6;
  const Written wr = WriteClip(path, w, h, 40, false, OGFILE_CODEC_DIB);
  const Layout l = Walk(path);
  ASSERT_EQ(l.riffs.size(), 1u);
  EXPECT_EQ(l.riffs[0].list_type, input::FourCC('A', 'V', 'I', ' '));
  EXPECT_EQ(l.riffs[0].End(), fs::file_size(path));
  ASSERT_EQ(l.avih.size(), 56u);
  EXPECT_EQ(Le32(&l.avih[0]), 33333u);  // microseconds a frame
  EXPECT_EQ(Le32(&l.avih[12]) & 0x110u, 0x110u);  // has an index, interleaved
  EXPECT_EQ(Le32(&l.avih[16]), 40u);
  EXPECT_EQ(Le32(&l.avih[24]), 2u);
  EXPECT_EQ(Le32(&l.avih[32]), uint32_t(w));
  EXPECT_EQ(Le32(&l.avih[36]), uint32_t(h));
  ASSERT_EQ(l.vstrh.size(), 56u);
  EXPECT_EQ(input::FourCCText(Le32(&l.vstrh[0])), "vids");
  EXPECT_EQ(Le32(&l.vstrh[20]), 1u);   // scale
  EXPECT_EQ(Le32(&l.vstrh[24]), 30u);  // rate
  EXPECT_EQ(Le32(&l.vstrh[32]), 40u);  // length
  EXPECT_EQ(Le16(&l.vstrh[52]), w);    // frame rectangle right
  EXPECT_EQ(Le16(&l.vstrh[54]), h);
  ASSERT_EQ(l.vstrf.size(), 40u);
  const uint32_t row = ((24 * w + 31) / 32) * 4;
  EXPECT_EQ(Le32(&l.vstrf[0]), 40u);
  EXPECT_EQ(Le16(&l.vstrf[14]), 24);
  EXPECT_EQ(Le32(&l.vstrf[16]), 0u);
  EXPECT_EQ(Le32(&l.vstrf[20]), row * h);
  ASSERT_EQ(l.sstrh.size(), 56u);
  EXPECT_EQ(input::FourCCText(Le32(&l.sstrh[0])), "auds");
  EXPECT_EQ(Le32(&l.sstrh[16]), 16540u);  // initial frames: the lead
  EXPECT_EQ(Le32(&l.sstrh[20]), 2u);      // scale: the block
  EXPECT_EQ(Le32(&l.sstrh[24]), 44100u);  // rate: bytes a second
  EXPECT_EQ(Le32(&l.sstrh[32]), uint32_t(wr.sound.size() / 2));
  EXPECT_EQ(Le32(&l.sstrh[44]), 2u);
  ASSERT_EQ(l.sstrf.size(), 18u);
  EXPECT_EQ(Le16(&l.sstrf[0]), 1);
  EXPECT_EQ(Le16(&l.sstrf[2]), 1);
  EXPECT_EQ(Le32(&l.sstrf[4]), 22050u);
  EXPECT_EQ(Le32(&l.sstrf[8]), 44100u);
  EXPECT_EQ(Le16(&l.sstrf[12]), 2);
  EXPECT_EQ(Le16(&l.sstrf[14]), 16);
  EXPECT_FALSE(l.indx);
  EXPECT_FALSE(l.odml);
  // Interleaved as written: each frame followed by its sound, none once all is due.
  ASSERT_GE(l.movi_order.size(), 6u);
  EXPECT_EQ(l.movi_order[0], "00db");
  EXPECT_EQ(l.movi_order[1], "01wb");
  EXPECT_EQ(l.movi_order[2], "00db");
  EXPECT_EQ(l.movi_order[3], "01wb");
  // idx1: one entry a chunk, offsets from the 'movi' type field pointing at each chunk.
  ASSERT_TRUE(l.idx1);
  ASSERT_EQ(l.idx1_body.size(), l.movi_order.size() * 16);
  auto src = input::OpenFileSource(path);
  for (size_t i = 0; i < l.movi_order.size(); ++i) {
    const uint8_t* e = &l.idx1_body[i * 16];
    EXPECT_EQ(input::FourCCText(Le32(e)), l.movi_order[i]);
    EXPECT_EQ(Le32(e + 4), 0x10u);
    uint8_t head[8];
    ASSERT_TRUE(src->ReadExact(l.movi_type + Le32(e + 8), head, 8));
    EXPECT_EQ(Le32(head), Le32(e));
    EXPECT_EQ(Le32(head + 4), Le32(e + 12));
  }
  // Read back: the frames exactly, the sound byte for byte.
  std::string error;
  auto avi = input::AviFile::Open(input::OpenFileSource(path), &error);
  ASSERT_TRUE(avi) << error;
  EXPECT_EQ(avi->IndexKind(), "idx1");
  EXPECT_EQ(ogtest::ReadFrames(path), wr.frames);
  int32_t rate = 0, bits = 0, channels = 0;
  EXPECT_EQ(ogtest::ReadSound(path, &rate, &bits, &channels), wr.sound);
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(channels, 1);
}

TEST(AviOutput, EightBitFramesKeepTheirPaletteChanges) {
  testsupport::TempDir dir("avi_pal");
  const std::string path = dir.File("p.avi");
  const Written wr = WriteClip(path, 9, 5, 7, true, OGFILE_CODEC_DIB, false, true);
  const Layout l = Walk(path);
  ASSERT_EQ(l.vstrf.size(), 40u + 1024u);
  EXPECT_EQ(Le16(&l.vstrf[14]), 8);
  EXPECT_EQ(Le32(&l.vstrf[32]), 256u);
  EXPECT_EQ(Le32(&l.vstrh[8]) & 0x10000u, 0x10000u);
  // Palettes change at frames 3 and 6: one change chunk before each.
  EXPECT_EQ(std::count(l.movi_order.begin(), l.movi_order.end(), "00pc"), 2);
  EXPECT_EQ(l.movi_order[3], "00pc");
  EXPECT_EQ(ogtest::ReadFrames(path), wr.frames);
}

TEST(AviOutput, MotionJpegWithinPsnr) {
  testsupport::TempDir dir("avi_mjpg");
  for (bool eight : {false, true}) {
    SCOPED_TRACE(eight ? "8-bit" : "32-bit");
    const std::string path = dir.File(eight ? "m8.avi" : "m.avi");
    const Written wr = WriteClip(path, 64, 48, 5, eight, OGFILE_CODEC_MJPEG | OGFILE_QUALITY(95), false);
    const Layout l = Walk(path);
    EXPECT_EQ(input::FourCCText(Le32(&l.vstrh[4])), "MJPG");
    EXPECT_EQ(input::FourCCText(Le32(&l.vstrf[16])), "MJPG");
    EXPECT_EQ(l.movi_order[0], "00dc");
    const auto got = ogtest::ReadFrames(path);
    ASSERT_EQ(got.size(), wr.frames.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_GT(ogtest::Psnr(got[k], wr.frames[k]), 30.0) << k;
  }
}

// Past the RIFF limit the file goes on in AVIX parts with standard indexes, found through
// the super indexes; every part stays inside the limit.
TEST(AviOutput, OpenDmlPartsPastTheLimit) {
  testsupport::TempDir dir("avi_odml");
  const uint64_t limit = 64 * 1024;
  veld::output::SetAviRiffLimit(limit);
  const std::string path = dir.File("big.avi");
  const Written wr = WriteClip(path, 40, 30, 60, false, OGFILE_CODEC_DIB);
  veld::output::SetAviRiffLimit(0);
  const Layout l = Walk(path);
  ASSERT_GT(l.riffs.size(), 3u);
  EXPECT_EQ(l.riffs[0].list_type, input::FourCC('A', 'V', 'I', ' '));
  uint64_t end = 0;
  for (size_t i = 0; i < l.riffs.size(); ++i) {
    if (i) {
      EXPECT_EQ(l.riffs[i].list_type, input::FourCC('A', 'V', 'I', 'X'));
    }
    EXPECT_LE(l.riffs[i].size + 12, limit) << i;
    EXPECT_EQ(l.riffs[i].header, end) << i;
    end = l.riffs[i].End();
  }
  EXPECT_EQ(end, fs::file_size(path));
  EXPECT_TRUE(l.indx);
  EXPECT_TRUE(l.odml);
  EXPECT_TRUE(l.idx1);
  ASSERT_EQ(l.avih.size(), 56u);
  EXPECT_LT(Le32(&l.avih[16]), 60u);   // frames of the first RIFF only
  EXPECT_EQ(Le32(&l.vstrh[32]), 60u);  // the stream's length: all of them
  std::string error;
  auto avi = input::AviFile::Open(input::OpenFileSource(path), &error);
  ASSERT_TRUE(avi) << error;
  EXPECT_EQ(avi->IndexKind(), "odml");
  EXPECT_EQ(avi->FrameCount(), 60u);
  EXPECT_EQ(ogtest::ReadFrames(path), wr.frames);
  EXPECT_EQ(ogtest::ReadSound(path), wr.sound);
}

// 8-bit frames past the limit: their palette changes are kept in order (the reader scans the
// parts, since the OpenDML indexes list frames only).
TEST(AviOutput, OpenDmlPartsKeepPaletteChanges) {
  testsupport::TempDir dir("avi_odml8");
  veld::output::SetAviRiffLimit(48 * 1024);
  const std::string path = dir.File("pal.avi");
  const Written wr = WriteClip(path, 64, 48, 40, true, OGFILE_CODEC_DIB, false, true);
  veld::output::SetAviRiffLimit(0);
  const Layout l = Walk(path);
  EXPECT_GT(l.riffs.size(), 2u);
  EXPECT_TRUE(l.indx);
  std::string error;
  auto avi = input::AviFile::Open(input::OpenFileSource(path), &error);
  ASSERT_TRUE(avi) << error;
  EXPECT_EQ(avi->FrameCount(), 40u);
  EXPECT_EQ(avi->PaletteChanges().size(), 13u);  // at frames 3, 6, ..., 39
  EXPECT_EQ(ogtest::ReadFrames(path), wr.frames);
}

TEST(AviOutput, FailedWriteLeavesNothing) {
  // A file that cannot grow: /dev/full takes no bytes, so the frame fails and close removes
  // what it began. Its own name is not ours to remove, so the writer is driven directly.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  veld::output::AviWriter w;
  veld::output::AviVideoSpec spec;
  spec.width = 4;
  spec.height = 4;
  ASSERT_TRUE(w.Create("/dev/full", spec));
  Bytes big(2 << 20, 7);
  w.PutFrame(big.data(), big.size(), nullptr);
  EXPECT_FALSE(w.Finish());
}

}  // namespace
