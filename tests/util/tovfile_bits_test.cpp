/*
 * Checks the bit-level and byte-level calls of TOVFile against hand-worked bytes and against a
 * slow reference packer. Fields are packed from the lowest bit of each byte upwards, and a field
 * may cross byte borders. RandomSteps draws a list of operations and packs them into a Reference
 * at the same time; the random test then replays that list through a writing handle, compares the
 * file with the reference, and replays it again through reading handles. The tests repeat their
 * work for each buffer size, so results must not depend on how the handle buffers.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"
#include "util/tovfile.h"

namespace {

// Buffer sizes that exercise the unbuffered path, buffers smaller than one field, and the
// in-buffer fast paths.
const int32_t kBufferSizes[] = {0, 1, 3, 7, 64, -4096};

TEST(TovFileBits, WrittenBytesOfSmallFields) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("bits");
  for (int32_t size : kBufferSizes) {
    TOVFile* f = TOVFileCreate(size, name.c_str());
    ASSERT_NE(f, nullptr);
    TOVFilePutBits(f, 5, 3);
    TOVFilePutBits(f, 0xFF, 8);
    // The 11 bits put so far end inside the second byte. The flush fills that byte with zero bits
    // and writes it, so the bit position returns to 0.
    TOVFileFlush(f, 0);
    EXPECT_EQ(TOVFileBitPos(f), 0u);
    TOVFileClose(f);
    // 5 takes bits 0 to 2 and 0xFF takes bits 3 to 10: 0xFF << 3 | 5 = 0x7FD, stored low byte
    // first as FD 07.
    EXPECT_EQ(testsupport::ReadBytes(name), std::string("\xFD\x07", 2)) << size;

    f = TOVFileOpen(size, name.c_str(), TOVFILE_MODE_READ);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TOVFileGetBits(f, 3), 5u) << size;
    EXPECT_EQ(TOVFileGetBits(f, 8), 0xFFu) << size;
    TOVFileClose(f);
  }
}

TEST(TovFileBits, ReadingFieldsAndPositions) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("in");
  testsupport::WriteBytes(name, std::string("\x34\x12\xAB", 3));
  for (int32_t size : kBufferSizes) {
    TOVFile* f = TOVFileOpen(size, name.c_str(), TOVFILE_MODE_READ);
    ASSERT_NE(f, nullptr);
    // The first two bytes form 0x1234 with the low byte first. The low 12 bits are 0x234, and the
    // 4 bits left in the second byte give the 1 read below.
    EXPECT_EQ(TOVFileGetBits(f, 12), 0x234u) << size;
    EXPECT_EQ(TOVFileBitPos(f), 4u);
    EXPECT_EQ(TOVFileGetPos(f), 1u);  // the partly read byte still counts as unread
    EXPECT_EQ(TOVFileGetBits(f, 4), 1u) << size;
    EXPECT_EQ(TOVFileGetPos(f), 2u);
    EXPECT_EQ(TOVFileGetBits(f, 16), 0xABu) << size;  // past the end: missing bits are 0
    EXPECT_EQ(TOVFileGetBits(f, 5), 0u);
    EXPECT_EQ(TOVFileAtEnd(f), 1);
    TOVFileClose(f);

    f = TOVFileOpen(size, name.c_str(), TOVFILE_MODE_READ);
    TOVFileGetBits(f, 3);
    EXPECT_EQ(TOVFileGetPos(f), 0u) << size;
    TOVFileGetBits(f, 5);
    EXPECT_EQ(TOVFileGetPos(f), 1u) << size;
    TOVFileGetBits(f, 1);
    TOVFileByteAlign(f);  // drops the rest of the byte
    EXPECT_EQ(TOVFileGetPos(f), 2u) << size;
    EXPECT_EQ(TOVFileGet8(f), 0xABu);
    TOVFileClose(f);
  }
}

// Packs fields the plain way, one bit at a time, as the reference for the file layer.
struct Reference {
  // Holds one byte for each started group of 8 bits, so its size is `bit` / 8 rounded up.
  std::string bytes;
  uint64_t bit = 0;
  void Put(uint32_t value, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, ++bit) {
      if (bit % 8 == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() = char(bytes.back() | (1 << (bit % 8)));
    }
  }
  // Moves from bit 11 to bit 16, for example, and leaves bit 16 where it is. The skipped bits are
  // already 0, because a byte is pushed as 0 and Put only sets bits.
  void Align() { bit = (bit + 7) & ~7ull; }
};

enum Op { kBits, k8, k16, k32, kBytes, kAlign };
struct Step {
  Op op;
  uint32_t value, n;
  std::string bytes;
};

// Packs each step into `ref` as it is drawn, so the list and the expected bytes cannot drift
// apart. The same seed gives the same steps, which makes a failing step number repeatable.
std::vector<Step> RandomSteps(uint32_t seed, Reference* ref) {
  std::mt19937 rng(seed);
  std::vector<Step> steps;
  for (int i = 0; i < 3000; ++i) {
    // About 80 of 100 steps are bit fields of 1 to 32 bits; the others are spread over the
    // remaining five operations. Whole bytes and words therefore mostly start in the middle of a
    // byte.
    Step s{rng() % 100 < 80 ? kBits : Op(1 + rng() % 5), uint32_t(rng()), 1 + uint32_t(rng() % 32), {}};
    switch (s.op) {
      // The mask keeps the value equal to what a read of n bits returns. Width 32 needs its own
      // case, since shifting a 32-bit value by 32 is undefined.
      case kBits: s.value &= s.n == 32 ? ~0u : (1u << s.n) - 1; ref->Put(s.value, s.n); break;
      case k8: s.value &= 0xFF; ref->Put(s.value, 8); break;
      case k16: s.value &= 0xFFFF; ref->Put(s.value, 16); break;
      case k32: ref->Put(s.value, 32); break;
      case kBytes:
        for (uint32_t k = 0; k < s.n * 3; ++k) s.bytes.push_back(char(rng()));
        for (char c : s.bytes) ref->Put(uint8_t(c), 8);
        break;
      // An align step reads nothing, so `got` stays 0 in the reading loop and the value must be 0
      // to match it.
      case kAlign: s.value = 0; ref->Align(); break;
    }
    steps.push_back(s);
  }
  return steps;
}

TEST(TovFileBits, RandomFieldsMatchPlainPackingAndReadBack) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("random");
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    Reference ref;
    const std::vector<Step> steps = RandomSteps(seed, &ref);
    for (int32_t wsize : kBufferSizes) {
      TOVFile* w = TOVFileCreate(wsize, name.c_str());
      ASSERT_NE(w, nullptr);
      for (const Step& s : steps) {
        switch (s.op) {
          case kBits: TOVFilePutBits(w, s.value, s.n); break;
          case k8: TOVFilePut8(w, s.value); break;
          case k16: TOVFilePut16(w, s.value); break;
          case k32: TOVFilePut32(w, s.value); break;
          case kBytes: TOVFilePut(w, s.bytes.data(), uint32_t(s.bytes.size())); break;
          case kAlign: TOVFileByteAlign(w); break;
        }
      }
      // A partly filled last byte is not counted in the position, yet closing must still write it:
      // the file is compared with all of ref.bytes.
      EXPECT_EQ(TOVFileGetPos(w), ref.bit / 8);
      TOVFileClose(w);
      ASSERT_EQ(testsupport::ReadBytes(name), ref.bytes) << "seed " << seed << " buffer " << wsize;
    }
    // Reads the file left by the last writing pass, which the assertion above has shown to equal
    // the reference.
    for (int32_t rsize : kBufferSizes) {
      TOVFile* r = TOVFileOpen(rsize, name.c_str(), TOVFILE_MODE_READ);
      ASSERT_NE(r, nullptr);
      size_t i = 0;
      for (const Step& s : steps) {
        uint32_t got = 0, want = s.value;
        std::string bytes(s.bytes.size(), '\0');
        switch (s.op) {
          case kBits: got = TOVFileGetBits(r, s.n); break;
          case k8: got = TOVFileGet8(r); break;
          case k16: got = TOVFileGet16(r); break;
          case k32: got = TOVFileGet32(r); break;
          case kBytes:
            TOVFileGet(r, bytes.data(), uint32_t(bytes.size()));
            got = bytes == s.bytes;
            want = 1;
            break;
          case kAlign: TOVFileByteAlign(r); break;
        }
        ASSERT_EQ(got, want) << "seed " << seed << " buffer " << rsize << " step " << i;
        ++i;
      }
      TOVFileClose(r);
    }
  }
}

}  // namespace
