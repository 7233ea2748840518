#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/small_movies.h"
#include "veld/io/reader_atomic.h"

using veldtest::Payload;
using veldtest::SimpleMovie;
using veldtest::TempDir;

namespace {

// Writes a movie and opens it from the file with a pending read-buffer size.
VeldMovie* OpenFile(const veld::MovieWriter& w, const std::string& path, int32_t ring, uint32_t flags) {
  EXPECT_TRUE(w.WriteFile(path));
  if (ring >= 0) {
    VeldPresetReadBuffer(ring);
    flags |= VELD_OPEN_BUFFER_SIZE;
  }
  return VeldOpen(path.c_str(), flags);
}

void ExpectFrame(VeldMovie* m, int32_t n, uint32_t bytes) {
  VeldLoadFrameData(m, n);
  ASSERT_EQ(m->ReadFailed, 0) << n;
  ASSERT_EQ(m->FrameBytes, bytes) << n;
  ASSERT_EQ(std::memcmp(m->FrameData, Payload(bytes, static_cast<uint32_t>(n - 1)).data(), bytes), 0) << n;
}

}  // namespace

TEST(Reader, FrameLargerThanTheRingComesFromRingThenFile) {
  TempDir dir;
  // 3 x 64 KiB ring, frames of 100000 and one of 300000 bytes.
  veld::MovieSpec spec;
  veld::MovieWriter w(spec);
  const uint32_t sizes[] = {100000, 300000, 100000, 100000, 100000, 100000, 100000, 100000};
  for (uint32_t i = 0; i < 8; ++i) w.AddFrame(Payload(sizes[i], i));
  VeldMovie* m = OpenFile(w, dir.File("m.veld"), 3 * 65536, VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr) << VeldLastError();
  VeldReader* r = &m->Reader;
  EXPECT_EQ(m->ReadBufferSize, 3u * 65536);
  EXPECT_EQ(r->BufferSize, 3u * 65536);
  EXPECT_EQ(m->Preload, nullptr);
  // The open filled the ring after frame 1.
  EXPECT_EQ(r->Fill, 3u * 65536);
  EXPECT_EQ(r->Free, 0u);
  uint64_t read0 = r->TotalBytesRead;
  ExpectFrame(m, 2, 300000);
  EXPECT_EQ(r->Fill, 0u);
  EXPECT_EQ(r->FilePosition, r->LogicalPosition);
  EXPECT_EQ(r->TotalBytesRead - read0, 300000u - 3 * 65536);
  // Refilled afterwards, chunk by chunk.
  int steps = 0;
  while (r->FillStep(r) > 0) ++steps;
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(r->Fill, 3u * 65536);
  EXPECT_EQ(r->HighestFill, 3u * 65536);
  for (int32_t n = 3; n <= 8; ++n) ExpectFrame(m, n, 100000);
  VeldClose(m);
}

TEST(Reader, SeekingBackEmptiesTheRing) {
  TempDir dir;
  veld::MovieWriter w = SimpleMovie(30, 20000);
  VeldMovie* m = OpenFile(w, dir.File("m.veld"), 4 * 65536, VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr) << VeldLastError();
  VeldReader* r = &m->Reader;
  for (int32_t n = 2; n <= 30; ++n) {
    ExpectFrame(m, n, 20000);
    while (r->FillStep(r) > 0) {
    }
  }
  ExpectFrame(m, 1, 20000);
  // The ring restarted at frame 1: what it holds now begins after frame 1.
  EXPECT_EQ(r->Fill, 0u);
  EXPECT_EQ(r->Free, r->BufferSize);
  EXPECT_EQ(r->LogicalPosition, (m->FrameIndex[1] & ~1u));
  EXPECT_EQ(r->ReadPointer, r->RingStart);
  while (r->FillStep(r) > 0) {
  }
  ExpectFrame(m, 2, 20000);
  // Skipping forward inside the ring needs no file read.
  uint64_t before = r->TotalBytesRead;
  ExpectFrame(m, 5, 20000);
  EXPECT_EQ(r->TotalBytesRead, before);
  VeldClose(m);
}

TEST(Reader, SmallMovieReadsOneChunkAheadAndTheRestDirectly) {
  TempDir dir;
  // About 100000 bytes, a 64 KiB ring: too small to be read whole.
  veld::MovieWriter w = SimpleMovie(10, 9996);
  VeldMovie* m = OpenFile(w, dir.File("m.veld"), 65536, VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr) << VeldLastError();
  VeldReader* r = &m->Reader;
  EXPECT_EQ(m->Preload, nullptr);
  EXPECT_EQ(r->FileSize, m->SizeField + 8u);
  EXPECT_EQ(r->Fill, 65536u);
  EXPECT_EQ(r->FillStep(r), 0);  // the remainder is less than a chunk
  for (int32_t n = 2; n <= 10; ++n) ExpectFrame(m, n, 9996);
  EXPECT_EQ(r->ErrorFlag, 0);
  EXPECT_EQ(r->TotalBytesRead, r->FileSize);
  VeldClose(m);
}

TEST(Reader, WholeFileReadingClosesTheFileAndStartsNoThread) {
  TempDir dir;
  veld::MovieWriter w = SimpleMovie(10, 9996);
  // A ring rounded up to 128 KiB covers more than 9/10 of the ~100 KB movie.
  VeldMovie* m = OpenFile(w, dir.File("m.veld"), 70000, 0);
  ASSERT_NE(m, nullptr) << VeldLastError();
  EXPECT_TRUE(m->EffectiveFlags & VELD_OPEN_WHOLE_FILE);
  EXPECT_NE(m->Preload, nullptr);
  EXPECT_EQ(m->ReadBuffer, nullptr);
  EXPECT_EQ(m->ReadBufferSize, 0u);
  EXPECT_EQ(m->Reader.FileHandle, -1);
  EXPECT_EQ(m->Reader.ForegroundReadMs, 0u);
  EXPECT_FALSE(veld::io::ServiceRunning(veld::io::kReadService));
  for (int32_t n = 1; n <= 10; ++n) ExpectFrame(m, n, 9996);
  VeldClose(m);
  // The computed size (the peak span) does the same for a small movie.
  m = OpenFile(w, dir.File("m2.veld"), -1, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->EffectiveFlags & VELD_OPEN_WHOLE_FILE);
  VeldClose(m);
}

TEST(Reader, TruncatedFileSetsTheErrorFlag) {
  TempDir dir;
  veld::MovieWriter w = SimpleMovie(12, 20000);
  std::string path = dir.File("m.veld");
  ASSERT_TRUE(w.WriteFile(path));
  ASSERT_EQ(::truncate(path.c_str(), 44 + 13 * 4 + 20000 * 6 + 100), 0);
  VeldPresetReadBuffer(65536);
  VeldMovie* m = VeldOpen(path.c_str(), VELD_OPEN_BUFFER_SIZE | VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr) << VeldLastError();
  for (int32_t n = 2; n <= 6; ++n) ExpectFrame(m, n, 20000);
  VeldLoadFrameData(m, 7);
  EXPECT_EQ(m->ReadFailed, 1);
  EXPECT_EQ(m->Reader.ErrorFlag, 1);
  EXPECT_EQ(m->Reader.FillStep(&m->Reader), 0);
  char buf[16];
  EXPECT_EQ(m->Reader.ReadBuffered(&m->Reader, 0, buf, 16), 0u);
  VeldClose(m);
}

TEST(Reader, RoundAndAttach) {
  VeldReader r;
  veld::io::ReaderSetupNone(&r);
  EXPECT_EQ(r.RoundBufferSize(&r, 0), 0u);
  EXPECT_EQ(r.RoundBufferSize(&r, 1), 65536u);
  EXPECT_EQ(r.RoundBufferSize(&r, 65536), 65536u);
  EXPECT_EQ(r.RoundBufferSize(&r, 65537), 131072u);
  std::vector<uint8_t> ring(200000);
  r.AttachBuffer(&r, ring.data(), 200000, 1000000, 0);
  EXPECT_EQ(r.BufferSize, 196608u);
  EXPECT_EQ(r.RingEnd, ring.data() + 196608);
  EXPECT_EQ(r.Free, 196608u);
  EXPECT_EQ(r.TargetFill, 196608u);
  EXPECT_EQ(r.FillStep(&r), 0);  // no file: the read comes up short
  EXPECT_EQ(r.ErrorFlag, 1);
  r.ReleaseFile(&r);
}

TEST(Reader, SimulatedSpeedPacesTheChunks) {
  TempDir dir;
  veld::MovieWriter w = SimpleMovie(8, 65536);
  VeldPresetReadSpeed(4 * 65536);  // four chunks per second: 250 ms each
  VeldPresetReadBuffer(2 * 65536);
  std::string path = dir.File("m.veld");
  ASSERT_TRUE(w.WriteFile(path));
  // Three throttled reads: frame 1 (a direct read of one chunk) and two ring chunks. A read
  // slower than the device leaves credit for the next, so only the total is fixed.
  auto t0 = std::chrono::steady_clock::now();
  VeldMovie* m = VeldOpen(path.c_str(), VELD_OPEN_BUFFER_SIZE | VELD_OPEN_READ_SPEED | VELD_OPEN_NO_BG_READ |
                                            VELD_OPEN_NO_PREFILL);
  ASSERT_NE(m, nullptr);
  VeldReader* r = &m->Reader;
  EXPECT_EQ(r->SimulatedSpeed, 4u * 65536);
  ASSERT_EQ(r->FillStep(r), 65536);
  ASSERT_EQ(r->FillStep(r), 65536);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GT(ms, 740);
  EXPECT_LT(ms, 1500);
  EXPECT_GE(r->TotalReadMs, 600u);
  VeldClose(m);
}
