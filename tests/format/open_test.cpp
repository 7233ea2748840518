/*
 * Builds small movies with MovieWriter, opens them from memory, by path or from a descriptor, and
 * checks the resulting VeldMovie fields, the loaded frame bytes and the error text. Failure cases
 * patch a value in the finished bytes or in the writer's spec before building. The VeldPreset
 * functions leave settings that a later open takes over if its flags ask for them, so a preset
 * comes before its open. TrackTest puts a fake in place of the sound system; it records calls in
 * globals that SetUp clears, and TearDown takes the fake out again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "util/endian.h"
#include "tests/support/fake_clock.h"
#include "tests/support/small_movies.h"
#include "veld/audio/audio_decoder.h"
#include "veld/io/service_thread.h"

using veld::MovieSpec;
using veld::MovieWriter;
using veldtest::Payload;
using veldtest::SimpleMovie;
using veldtest::TempDir;

namespace {


void Put32(std::vector<uint8_t>* v, size_t at, uint32_t x) { veld::StoreLE32(v->data() + at, x); }

// The movie keeps a pointer into `bytes` (see Preload below), so tests that load frames hold the
// vector until after VeldClose.
VeldMovie* OpenBytes(const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
  return VeldOpenMemory(bytes.data(), bytes.size(), flags);
}

// Expects the open to fail with `text`.
void ExpectFailure(const std::vector<uint8_t>& bytes, const char* text, const std::string& what) {
  VeldMovie* m = OpenBytes(bytes);
  EXPECT_EQ(m, nullptr) << what;
  EXPECT_STREQ(VeldLastError(), text) << what;
  VeldClose(m);
}

}  // namespace

TEST(Open, HeaderFieldsAndFirstFrame) {
  MovieSpec spec;
  spec.Width = 50;
  spec.Height = 30;
  spec.RateNum = 10000000;
  spec.RateDen = 333667;
  MovieWriter w(spec);
  // Frame i holds 100 + i bytes, with keyframes at i = 0, 10, 20 and 30, so size and payload tell
  // the frames apart.
  for (uint32_t i = 0; i < 40; ++i) w.AddFrame(Payload(100 + i, i), i % 10 == 0);
  auto bytes = w.Build();
  VeldMovie* m = OpenBytes(bytes);
  ASSERT_NE(m, nullptr) << VeldLastError();
  EXPECT_STREQ(VeldLastError(), "");
  EXPECT_EQ(m->OutWidth, 50);
  EXPECT_EQ(m->OutHeight, 30);
  EXPECT_EQ(m->FrameCount, 40u);
  EXPECT_EQ(m->IndexCount, 40u);
  EXPECT_EQ(m->MaxFrameBytes, 140u);  // frames are padded to whole words
  EXPECT_EQ(m->SizeField, bytes.size() - 8);
  // One second of frames, rounded: 10000000 / 333667 is about 29.97, so 30.
  EXPECT_EQ(m->HistoryLength, 30u);
  EXPECT_EQ(m->RateNum, 10000000u);
  EXPECT_EQ(m->FileRateDen, 333667u);
  // Twice the frame time in milliseconds: 667334000 / 10000000 = 66; the product still fits 32
  // bits.
  EXPECT_EQ(m->LatenessLimit, 2000u * 333667u / 10000000u);
  EXPECT_EQ(m->BlockColumns, 4u);
  EXPECT_EQ(m->Blocks, 8u);
  EXPECT_EQ(m->FullCopyLimit, 2u);
  EXPECT_EQ(m->CurrentFrame, 1);
  EXPECT_EQ(m->PreviousFrame, -1);
  EXPECT_EQ(m->DirtyRectCount, -1);
  EXPECT_EQ(m->VideoEnabled, 1);
  EXPECT_EQ(m->AllKeyframes, 0);
  EXPECT_EQ(m->EffectiveFlags & (VELD_REV_OLDCODES | VELD_REV_SWAPUV), 0u);
  ASSERT_EQ(m->FrameBytes, 100u);
  // Bit 0 of an entry marks a keyframe: the first entry is its position + 1, the second lies 100
  // bytes on without the bit, so they differ by 99.
  EXPECT_EQ(m->FrameIndex[1], m->FrameIndex[0] + 100 - 1);  // keyframe bit on the first only
  EXPECT_EQ(std::memcmp(m->FrameData, Payload(100, 0).data(), 100), 0);
  // A movie in memory is played in place: Preload points at the first frame in the caller's bytes,
  // and there is no read buffer.
  EXPECT_EQ(m->Preload, bytes.data() + w.FirstFramePosition());
  EXPECT_EQ(m->ReadBuffer, nullptr);
  EXPECT_GT(m->MemoryUsed, 0u);
  VeldLoadFrameData(m, 40);
  EXPECT_EQ(m->CurrentFrame, 40);
  // Holds the frame that was current before the call. Frame numbers start at 1 and payload numbers
  // at 0, so frame 40 is Payload(139, 39).
  EXPECT_EQ(m->PreviousFrame, 1);
  EXPECT_EQ(std::memcmp(m->FrameData, Payload(139, 39).data(), 139), 0);
  VeldLoadFrameData(m, 0);  // 0 means frame 1
  EXPECT_EQ(m->CurrentFrame, 1);
  VeldClose(m);
  VeldClose(nullptr);
}

TEST(Open, RevisionLettersSetTheRevisionBits) {
  struct Case {
    char letter;
    bool ok;
    uint32_t bits;
  } cases[] = {{'e', false, 0},
               {'f', true, VELD_REV_OLDCODES | VELD_REV_SWAPUV},
               {'g', true, VELD_REV_OLDCODES | VELD_REV_SWAPUV},
               {'h', true, VELD_REV_OLDCODES},
               {'i', true, 0},
               {'j', false, 0}};
  for (auto& c : cases) {
    MovieWriter w = SimpleMovie(3, 10);
    w.Spec().Revision = c.letter;
    VeldMovie* m = OpenBytes(w.Build());
    ASSERT_EQ(m != nullptr, c.ok) << c.letter;
    if (!m) {
      EXPECT_STREQ(VeldLastError(), "Not a Veld file.");
      continue;
    }
    EXPECT_EQ(m->EffectiveFlags & (VELD_REV_OLDCODES | VELD_REV_SWAPUV), c.bits) << c.letter;
    EXPECT_EQ(m->Revision, c.letter);
    VeldClose(m);
  }
}

TEST(Open, FailureTable) {
  // Opens without error, as the last step of this test confirms; the cases damage a copy of it or
  // a similar movie, so the failure comes from that damage.
  auto good = SimpleMovie(5, 20).Build();
  ExpectFailure(std::vector<uint8_t>(good.begin(), good.begin() + veld::kHeaderBytes - 1), "Not a Veld file.", "short header");
  auto magic = good;
  magic[0] = 'X';
  ExpectFailure(magic, "Not a Veld file.", "magic");
  auto empty = good;
  Put32(&empty, veld::kHeaderFrameCount, 0);
  ExpectFailure(empty, "The file doesn't contain any compressed frames yet.", "no frames");
  // The tables do not fit the size field, or the block.
  auto small = good;
  Put32(&small, veld::kHeaderSizeField, 40);
  ExpectFailure(small, "Error reading Veld header.", "size field smaller than the tables");
  // Header 44 bytes plus 6 index entries of 4 make 68, so 60 bytes end inside the index.
  auto cut = std::vector<uint8_t>(good.begin(), good.begin() + 60);
  ExpectFailure(cut, "Error reading Veld header.", "tables cut short");
  // Counts whose byte sizes overflow 32 bits.
  auto tracks = good;
  // 0x40000000 times a table entry size that is a multiple of 4 wraps to 0 in 32 bits, which would
  // pass a plain size check.
  Put32(&tracks, veld::kHeaderTracks, 0x40000000u);
  ExpectFailure(tracks, "Error reading Veld header.", "track count");
  auto index = good;
  // The index holds one entry more than the count, and 0xFFFFFFFF + 1 wraps to 0.
  Put32(&index, veld::kHeaderIndexCount, 0xFFFFFFFFu);
  ExpectFailure(index, "Error reading Veld header.", "index count");
  auto frames = good;
  Put32(&frames, veld::kHeaderFrameCount, 6);  // more frames than index entries
  ExpectFailure(frames, "Error reading Veld header.", "frame count above index count");
  // Index entries going backwards, before the tables or past the movie's end.
  MovieWriter back = SimpleMovie(5, 20);
  // Entry 3 falls back to the start of the first frame, below entry 2, which lies 40 bytes further
  // on; the + 1 is the keyframe bit.
  back.Spec().IndexPatches = {{3, back.FirstFramePosition() + 1}};
  ExpectFailure(back.Build(), "Error reading Veld header.", "decreasing entry");
  MovieWriter early = SimpleMovie(5, 20);
  early.Spec().IndexPatches = {{0, veld::kHeaderBytes + 1}};
  ExpectFailure(early.Build(), "Error reading Veld header.", "entry inside the tables");
  MovieWriter past = SimpleMovie(5, 20);
  // With five frames, entry 5 is the closing entry that marks the end of the last frame.
  past.Spec().IndexPatches = {{5, 100000}};
  ExpectFailure(past.Build(), "Error reading Veld header.", "entry past the end");
  // Absurd dimensions.
  auto wide = good;
  Put32(&wide, veld::kHeaderWidth, 0x80000000u);
  ExpectFailure(wide, "Not a Veld file.", "width");
  // A frame rate so high that its one-second history cannot be held.
  auto fast = good;
  Put32(&fast, veld::kHeaderRateNum, 0xFFFFFFFFu);
  ExpectFailure(fast, "Out of memory.", "history");

  EXPECT_EQ(VeldOpen("/nonexistent/movie.veld", 0), nullptr);
  EXPECT_STREQ(VeldLastError(), "Error opening file.");
  // The next open clears the text.
  VeldMovie* m = OpenBytes(good);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(VeldLastError(), "");
  VeldClose(m);
}

TEST(Open, ShortTablesInAFileFailAfterTheHeader) {
  TempDir dir;
  auto bytes = SimpleMovie(5, 20).Build();
  // Long enough for the 44-byte header but with 6 of the 24 index bytes, so the failure comes from
  // reading the tables.
  bytes.resize(50);  // the size field still promises the whole movie
  std::string path = dir.File("cut.veld");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(VeldOpen(path.c_str(), VELD_OPEN_NO_BG_READ), nullptr);
  EXPECT_STREQ(VeldLastError(), "Error reading Veld header.");
}

TEST(Open, ZeroRateDenominatorPlaysAsFastAsPossible) {
  MovieWriter w = SimpleMovie(4, 10);
  w.Spec().RateDen = 0;
  auto bytes = w.Build();
  VeldMovie* m = OpenBytes(bytes);
  ASSERT_NE(m, nullptr) << VeldLastError();
  // The zero is replaced by the pair 0 / 1, so a division by RateDen stays defined, and the
  // history keeps one entry.
  EXPECT_EQ(m->RateNum, 0u);
  EXPECT_EQ(m->RateDen, 1u);
  EXPECT_EQ(m->HistoryLength, 1u);
  EXPECT_EQ(m->LatenessLimit, 2000u);
  VeldClose(m);
}

TEST(Open, NoTracksPutsTheIndexRightAfterTheHeader) {
  MovieWriter w = SimpleMovie(2, 8);
  auto bytes = w.Build();
  // Two frames need three index entries, the last giving the end of frame 2: 44 + 12 = 56.
  EXPECT_EQ(w.FirstFramePosition(), 44u + 3 * 4);
  VeldMovie* m = VeldOpen(bytes.data(), VELD_OPEN_IN_MEMORY);  // size taken from the header
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->TrackCount, 0u);
  EXPECT_EQ(m->PlayingCount, 0u);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(m->FrameIndex), bytes.data() + 44);
  VeldClose(m);
}

TEST(Open, DisplayOptionsAndGrayscale) {
  // Options sit in the bits from 28 up, in the file's video flags and in the open flags. An open
  // option of 0 keeps the file's; another one wins over it, as 1 does in {3, 1}; 7 cancels the
  // file's option and leaves none, as in {1, 7}.
  struct Case {
    uint32_t file_option, open_option;
    int32_t w, h;
    uint32_t option;
    uint32_t blocks;
  } cases[] = {
      {0, 0, 40, 24, 0, 6},  {1, 0, 40, 48, 1, 12}, {0, 2, 40, 48, 2, 12}, {0, 3, 80, 24, 3, 6},
      {0, 4, 80, 48, 4, 12}, {0, 5, 80, 48, 5, 12}, {0, 6, 40, 24, 6, 6},  {1, 7, 40, 24, 0, 6},
      {3, 1, 40, 48, 1, 12},
  };
  for (auto& c : cases) {
    MovieWriter w = SimpleMovie(2, 8);
    w.Spec().Width = 40;
    w.Spec().Height = 24;
    w.Spec().VideoFlags = c.file_option << 28;
    VeldMovie* m = OpenBytes(w.Build(), c.open_option << 28);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->OutWidth, c.w) << c.file_option << "/" << c.open_option;
    EXPECT_EQ(m->OutHeight, c.h) << c.file_option << "/" << c.open_option;
    EXPECT_EQ((m->EffectiveFlags & VELD_OPEN_DOUBLING) >> 28, c.option);
    // 40 x 24 covers 3 x 2 blocks; options that double the height double the count to 12, while
    // doubling the width alone leaves 6.
    EXPECT_EQ(m->Blocks, c.blocks);
    EXPECT_EQ(m->FileWidth, 40u);
    VeldClose(m);
  }
  // Grayscale comes from the file; alpha is dropped when the file has none.
  MovieWriter g = SimpleMovie(2, 8);
  g.Spec().VideoFlags = VELD_HEADER_GRAYSCALE;
  VeldMovie* m = OpenBytes(g.Build(), VELD_OPEN_WITH_ALPHA);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->EffectiveFlags & VELD_OPEN_LUMA_ONLY);
  EXPECT_FALSE(m->EffectiveFlags & VELD_OPEN_WITH_ALPHA);
  EXPECT_EQ(m->HeaderFlags, VELD_HEADER_GRAYSCALE);
  VeldClose(m);
}

TEST(Open, PlaneSetsFollowTheKeyframes) {
  for (bool all_key : {true, false}) {
    for (bool alpha : {false, true}) {
      MovieWriter w = SimpleMovie(3, 8, 30, all_key);
      w.Spec().Width = 33;
      w.Spec().Height = 17;
      if (alpha) w.Spec().VideoFlags = VELD_HEADER_ALPHA;
      VeldMovie* m = OpenBytes(w.Build(), VELD_OPEN_WITH_ALPHA);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->AllKeyframes, all_key ? 1 : 0);
      VeldPlaneSet* ps = m->PlaneSet;
      ASSERT_NE(ps, nullptr);
      // A movie made of keyframes gets one set of planes, one with other frames gets two, so that
      // a frame can be built from the previous picture.
      EXPECT_EQ(ps->SetCount, all_key ? 1 : 2);
      // 33 x 17 grows to the next multiples of 8, 40 x 24; chroma is half the picture grown the
      // same way, 24 x 16.
      EXPECT_EQ(ps->LumaWidth, 40);
      EXPECT_EQ(ps->LumaHeight, 24);
      EXPECT_EQ(ps->ChromaWidth, 24);
      EXPECT_EQ(ps->ChromaHeight, 16);
      for (int s = 0; s < 2; ++s) {
        for (int p = 0; p < 4; ++p) {
          const VeldPlane& pl = ps->Sets[s][p];
          // The loops walk all eight slots: unused ones have to say Present = 0, including the
          // second set of an all-keyframe movie.
          bool want = s < ps->SetCount && (p != VELD_PLANE_ALPHA || alpha);
          EXPECT_EQ(pl.Present != 0, want) << s << p;
          if (!want) continue;
          bool luma = p == VELD_PLANE_LUMA || p == VELD_PLANE_ALPHA;
          EXPECT_EQ(pl.Pitch, luma ? 40 : 24);
          EXPECT_EQ(reinterpret_cast<uintptr_t>(pl.Data) % 32, 0u);
          size_t n = static_cast<size_t>(pl.Pitch) * (luma ? 24 : 16);
          for (size_t i = 0; i < n; ++i) ASSERT_EQ(pl.Data[i], 0);
          // Filling the plane to its last byte also shows overlaps: a plane visited later would no
          // longer read as zero.
          std::memset(pl.Data, 0xAB, n);  // the sanitizer build checks the bounds
        }
      }
      VeldClose(m);
    }
  }
}

TEST(Open, PeakSpanByWindowAndByAverage) {
  // 10 frames at 4 fps: window of 4 frames, the heaviest starting at frame index 5.
  MovieSpec spec;
  spec.RateNum = 4;
  MovieWriter w(spec);
  // The frames at 5 to 8 add up to 48 + 60 + 72 + 80 = 260; one frame later the window holds 220.
  const uint32_t sizes[10] = {8, 8, 8, 8, 8, 48, 60, 72, 80, 8};
  for (uint32_t i = 0; i < 10; ++i) w.AddFrame(Payload(sizes[i], i));
  VeldMovie* m = OpenBytes(w.Build());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->HistoryLength, 4u);
  EXPECT_EQ(m->PeakSpan, 260u);
  EXPECT_EQ(m->PeakSpanFrame, 5u);
  EXPECT_EQ(m->AllKeyframes, 1);
  VeldClose(m);
  // No more frames than the rate: the average formula (bytes x W / F).
  MovieSpec s2;
  s2.RateNum = 30;
  MovieWriter few(s2);
  for (uint32_t i = 0; i < 5; ++i) few.AddFrame(Payload(100, i));
  m = OpenBytes(few.Build());
  ASSERT_NE(m, nullptr);
  // Five frames of 100 bytes span 500, less the key bit of the first entry: 499 x 30 / 5 = 2994.
  EXPECT_EQ(m->PeakSpan, 499u * 30 / 5);  // entries as stored: the first carries the key bit
  EXPECT_EQ(m->PeakSpanFrame, 0u);
  VeldClose(m);
}

TEST(Open, PendingSettingsAreConsumedOnce) {
  auto bytes = SimpleMovie(10, 100, 30).Build();
  VeldPresetFrameRate(15, 1);
  VeldMovie* m = OpenBytes(bytes);  // not asked for: stays pending
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->RateNum, 30u);
  VeldClose(m);
  m = OpenBytes(bytes, VELD_OPEN_RATE_OVERRIDE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->RateNum, 15u);
  EXPECT_EQ(m->FileRateNum, 30u);
  EXPECT_EQ(m->HistoryLength, 30u);  // from the file's rate
  // The lateness limit follows the overriding rate, unlike the history: 2000 / 15 = 133.
  EXPECT_EQ(m->LatenessLimit, 2000u / 15);
  VeldClose(m);
  m = OpenBytes(bytes, VELD_OPEN_RATE_OVERRIDE);  // used up
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->RateNum, 30u);
  VeldClose(m);
}

TEST(Open, PendingReadBufferAndSpeedAreConsumedOnce) {
  TempDir dir;
  std::string path = dir.File("m.veld");
  ASSERT_TRUE(SimpleMovie(200, 20000, 10).WriteFile(path));  // peak span 200000 bytes
  const uint32_t flags = VELD_OPEN_NO_BG_READ | VELD_OPEN_NO_PREFILL | VELD_OPEN_BUFFER_SIZE | VELD_OPEN_READ_SPEED;
  VeldPresetReadBuffer(65536);
  VeldPresetReadSpeed(1 << 30);
  VeldMovie* m = VeldOpen(path.c_str(), VELD_OPEN_NO_BG_READ | VELD_OPEN_NO_PREFILL);  // not asked for
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->PeakSpan, 200000u);
  // The span of 200000 bytes, 10 frames of 20000, grows to 262144, which is 4 x 65536; 3 x 65536 =
  // 196608 would be too small.
  EXPECT_EQ(m->ReadBufferSize, 262144u);
  EXPECT_EQ(m->Reader.SimulatedSpeed, 0u);
  VeldClose(m);
  m = VeldOpen(path.c_str(), flags);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ReadBufferSize, 65536u);
  EXPECT_EQ(m->Reader.SimulatedSpeed, 1u << 30);
  VeldClose(m);
  m = VeldOpen(path.c_str(), flags);  // used up: back to the peak span and full speed
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ReadBufferSize, 262144u);
  EXPECT_EQ(m->Reader.SimulatedSpeed, 0u);
  VeldClose(m);
}

namespace {

struct OpenCall {
  uint32_t rate, bits, channels, flags;
};
// Filled by FakeTrackOpen and read by the tests; SetUp resets it with the two globals below, so
// results do not leak between tests.
std::vector<OpenCall> g_calls;
int g_shutdowns = 0;
bool g_failOpen = false;

void FakeShutdown(VeldSoundTrack*) { ++g_shutdowns; }

int32_t FakeTrackOpen(VeldSoundTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t flags, VeldMovie*) {
  // Recorded before the failure switch, so a refused open still shows up in g_calls.
  g_calls.push_back({rate, bits, channels, flags});
  if (g_failOpen) return 0;
  std::memset(t, 0, sizeof *t);
  t->SampleRate = rate;
  t->Bits = bits;
  t->Channels = channels;
  t->Shutdown = FakeShutdown;
  return 1;
}

MovieWriter TrackMovie() {
  MovieSpec spec;
  spec.RateNum = 15;
  // Each track gives buffer bytes, sample rate with format bits, and identifier. Identifier 0 is
  // the one opened by default; 7 has no 16-bit or stereo bit, so it opens as 8-bit mono.
  spec.Tracks = {{4000, 22050 | veld::kTrackDct | veld::kTrack16Bit | veld::kTrackStereo, 0},
                 {1000, 11025 | veld::kTrackFft, 7},
                 {1000, 11025, 9}};  // not playable: neither variant bit
  MovieWriter w(spec);
  for (uint32_t i = 0; i < 30; ++i)
    w.AddFrame(Payload(50, i), true, {veld::SoundPacket(100, Payload(10, i)), {}, veld::SoundPacket(4, {1, 2})});
  return w;
}

class TrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_shutdowns = 0;
    g_failOpen = false;
    VeldSetTrackOpen(FakeTrackOpen);
  }
  void TearDown() override { VeldSetTrackOpen(nullptr); }
};

// Whether the audio decoder can be created in this build (tracks need one to play).
bool DecoderAvailable() {
  VeldAudioDecoder* d = CreateAudioDecoder(22050, 2, 1);
  FreeAudioDecoder(d);
  return d != nullptr;
}

}  // namespace

TEST_F(TrackTest, WithoutASoundSystemTracksAreLeftOut) {
  VeldSetTrackOpen(nullptr);
  VeldMovie* m = OpenBytes(TrackMovie().Build());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->TrackCount, 3u);
  EXPECT_EQ(m->PlayingCount, 0u);
  EXPECT_EQ(m->SoundStarted, 0);
  EXPECT_FALSE(veld::io::ServiceRunning(veld::io::kSoundService));
  VeldClose(m);
}

TEST_F(TrackTest, DefaultTrackOpensWithItsFormat) {
  VeldMovie* m = OpenBytes(TrackMovie().Build(), VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr);
  // Without VELD_OPEN_TRACK_LIST, just the track with identifier 0 is tried.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].rate, 22050u);
  EXPECT_EQ(g_calls[0].bits, 16u);
  EXPECT_EQ(g_calls[0].channels, 2u);
  EXPECT_EQ(g_calls[0].flags, m->EffectiveFlags);
  if (DecoderAvailable()) {
    ASSERT_EQ(m->PlayingCount, 1u);
    VeldSoundTrack* t = &m->Tracks[0];
    // The 4000 bytes asked for become 4096. Three quarters of a second would be 66148 bytes, so
    // the prebuffer below is capped at the ring size.
    EXPECT_EQ(t->RingSize, 4096u);
    // Three quarters of a second, but never more than the ring holds.
    EXPECT_EQ(t->PrebufferAmount, std::min(2u * 22050 * 2 * 750 / 1000 / 4 * 4, t->RingSize));
    // 15 x 3 / 4 = 11 in whole numbers, so the frame is 30 - 11 = 19.
    EXPECT_EQ(t->LastSyncFrame, 30 - 15 * 3 / 4);
    EXPECT_EQ(t->EightBit, 0);
    EXPECT_EQ(m->SoundStarted, 1);
    EXPECT_TRUE(veld::io::ServiceRunning(veld::io::kSoundService));
    uint32_t opened = VeldSoundTracksOpened();
    EXPECT_GE(opened, 1u);
  } else {
    // Without a decoder the track is shut down again and left out.
    EXPECT_EQ(m->PlayingCount, 0u);
    EXPECT_EQ(g_shutdowns, 1);
  }
  VeldClose(m);
  EXPECT_FALSE(veld::io::ServiceRunning(veld::io::kSoundService));
}

TEST_F(TrackTest, TrackListPicksIdentifiersAndSkipsUnknownOnes) {
  const uint32_t ids[] = {42, 9, 7};
  VeldPresetTracks(3, ids);
  VeldMovie* m = OpenBytes(TrackMovie().Build(), VELD_OPEN_NO_BG_READ | VELD_OPEN_TRACK_LIST);
  ASSERT_NE(m, nullptr);
  // 42 has no track, 9 is not playable, 7 opens as 8-bit mono.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].rate, 11025u);
  EXPECT_EQ(g_calls[0].bits, 8u);
  EXPECT_EQ(g_calls[0].channels, 1u);
  if (DecoderAvailable()) {
    ASSERT_EQ(m->PlayingCount, 1u);
    // PlayList holds the track's place in the file, 1 for identifier 7, while Tracks is numbered
    // by what plays.
    EXPECT_EQ(m->PlayList[0], 1);
    EXPECT_EQ(m->Tracks[0].EightBit, 1);
  }
  VeldClose(m);
  // The list went back to the default: identifier 0.
  g_calls.clear();
  m = OpenBytes(TrackMovie().Build(), VELD_OPEN_NO_BG_READ | VELD_OPEN_TRACK_LIST);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].rate, 22050u);
  VeldClose(m);
  // An identifier no track has: no sound, no error.
  g_calls.clear();
  const uint32_t none[] = {5};
  VeldPresetTracks(1, none);
  m = OpenBytes(TrackMovie().Build(), VELD_OPEN_NO_BG_READ | VELD_OPEN_TRACK_LIST);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(m->PlayingCount, 0u);
  EXPECT_STREQ(VeldLastError(), "");
  VeldClose(m);
}

TEST_F(TrackTest, RateOverrideScalesTheOutputRateOnly) {
  // The sound is sped up with the picture: 22050 x 30 / 15 = 44100.
  VeldPresetFrameRate(30, 1);  // twice the file's 15 fps
  VeldMovie* m = OpenBytes(TrackMovie().Build(), VELD_OPEN_NO_BG_READ | VELD_OPEN_RATE_OVERRIDE);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].rate, 44100u);
  if (m->PlayingCount) {
    EXPECT_EQ(m->Tracks[0].PrebufferAmount, std::min(2u * 44100 * 2 * 750 / 1000 / 4 * 4, m->Tracks[0].RingSize));
  }
  VeldClose(m);
}

TEST_F(TrackTest, AFailedTrackOpenLeavesTheMovieSilent) {
  g_failOpen = true;
  VeldMovie* m = OpenBytes(TrackMovie().Build(), VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(m->PlayingCount, 0u);
  EXPECT_EQ(m->SoundStarted, 0);
  VeldClose(m);
}

TEST(Open, FromADescriptorAtAnOffset) {
  TempDir dir;
  MovieWriter w = SimpleMovie(20, 300);
  std::vector<uint8_t> prefix(12345, 0xEE);
  std::string path = dir.File("appended.bin");
  ASSERT_TRUE(w.WriteFile(path, prefix));
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 12345, SEEK_SET), 12345);
  VeldPresetReadBuffer(65536);
  // The descriptor's position at the open becomes BaseOffset, and frame positions count from
  // there.
  VeldMovie* m = VeldOpen(VELD_FD_SOURCE(fd), VELD_OPEN_FROM_HANDLE | VELD_OPEN_BUFFER_SIZE | VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr) << VeldLastError();
  EXPECT_EQ(m->Reader.BaseOffset, 12345);
  for (int32_t n = 1; n <= 20; ++n) {
    VeldLoadFrameData(m, n);
    ASSERT_EQ(m->FrameBytes, 300u);
    ASSERT_EQ(std::memcmp(m->FrameData, Payload(300, n - 1).data(), 300), 0) << n;
  }
  EXPECT_EQ(m->ReadFailed, 0);
  VeldClose(m);
  // The descriptor stays open and where the caller left it.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 12345);
  ::close(fd);
}

TEST(Open, FrameLargerThanTheHeaderSaysFailsTheRead) {
  TempDir dir;
  MovieWriter w = SimpleMovie(3, 100);
  w.AddFrame(Payload(500, 9));
  // The header promises at most 100 bytes per frame, yet frame 4 has 500; frames 1 to 3 keep
  // within the limit.
  w.Spec().MaxFrameBytes = 100;
  std::string path = dir.File("big.veld");
  ASSERT_TRUE(w.WriteFile(path));
  VeldPresetReadBuffer(0);
  VeldMovie* m = VeldOpen(path.c_str(), VELD_OPEN_NO_BG_READ | VELD_OPEN_BUFFER_SIZE);
  ASSERT_NE(m, nullptr);
  VeldLoadFrameData(m, 3);
  EXPECT_EQ(m->ReadFailed, 0);
  VeldLoadFrameData(m, 4);
  EXPECT_EQ(m->ReadFailed, 1);
  EXPECT_EQ(m->FrameBytes, 0u);
  VeldClose(m);
}

TEST(Open, TruncatedMemoryMovieFailsOnlyTheMissingFrames) {
  auto bytes = SimpleMovie(6, 100).Build();
  // Six frames of 100 bytes lose 150 from the end: frame 6 is gone and frame 5 is cut in half,
  // while frame 4 is whole.
  bytes.resize(bytes.size() - 150);
  VeldMovie* m = OpenBytes(bytes);
  ASSERT_NE(m, nullptr);
  VeldLoadFrameData(m, 4);
  EXPECT_EQ(m->ReadFailed, 0);
  VeldLoadFrameData(m, 5);
  EXPECT_EQ(m->ReadFailed, 1);
  VeldClose(m);
}

TEST(Open, UnalignedMemorySourceGetsAlignedTables) {
  auto bytes = SimpleMovie(4, 30).Build();
  // One spare byte shifts the movie to an odd address, where its 32-bit index cannot be used in
  // place.
  std::vector<uint8_t> shifted(bytes.size() + 1);
  std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
  VeldMovie* m = VeldOpenMemory(shifted.data() + 1, bytes.size(), 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m->FrameIndex) % 4, 0u);
  VeldLoadFrameData(m, 4);
  EXPECT_EQ(std::memcmp(m->FrameData, Payload(30, 3).data(), 30), 0);
  VeldClose(m);
}

TEST(Open, RestartTimerRaisesTheFlagAfterFiveMinutes) {
  testsupport::UseFakeClock(1000);  // the clock starts at 0
  // Moves the clock off 0 so that the timer taken at the open can be told from an unset one.
  testsupport::g_fake_ms += 5;
  auto bytes = SimpleMovie(3, 10).Build();
  VeldMovie* m = OpenBytes(bytes);
  ASSERT_NE(m, nullptr);
  uint32_t t0 = m->RestartTimer;
  EXPECT_NE(t0, 0u);
  // Exactly 300000 ms is not yet enough; the step to 300001 below is.
  testsupport::g_fake_ms += 300000;
  VeldLoadFrameData(m, 1);
  EXPECT_EQ(m->RestartFlag, 0);
  testsupport::g_fake_ms += 1;
  VeldLoadFrameData(m, 2);  // only frame 1 checks
  EXPECT_EQ(m->RestartFlag, 0);
  VeldLoadFrameData(m, 1);
  EXPECT_EQ(m->RestartFlag, 1);
  EXPECT_EQ(m->RestartTimer, t0 + 300001);
  VeldClose(m);
  // The fake clock is global and would otherwise stay in force for the tests that follow.
  testsupport::UseRealClock();
}
