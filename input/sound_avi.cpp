// AVI sound streams: the 'wb' chunks of the chosen sound stream in file order (also inside
// 'rec ' lists and in the extension parts of large files), read as one run of PCM bytes.
#include "input/sound_avi.h"

#include <algorithm>

#include "input/avi_file.h"

namespace input {
namespace {

// Collecting stops at this count, and any later chunks are left out of the sound.
constexpr size_t kMaxChunks = size_t{1} << 24;

struct SoundChunk {
  uint64_t offset = 0, size = 0;
};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The id holds its first character in the lowest byte, so "01wb" matches stream 1. With two
// decimal digits, numbers above 99 never match.
bool IsSoundChunk(uint32_t id, int number) {
  const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
  return a >= 0 && a <= 9 && b >= 0 && b <= 9 && a * 10 + b == number && (id >> 16) == uint32_t('w' | ('b' << 8));
}

// Looks into lists one level deep, whatever their type. Empty chunks are dropped, and the sizes
// were already cut to the enclosing list by the walker.
std::vector<SoundChunk> CollectChunks(AviFile* avi, int number) {
  std::vector<SoundChunk> chunks;
  ByteSource* src = avi->Source();
  for (const RiffChunk& movi : avi->MoviLists()) {
    RiffWalker w(src, movi.data, movi.End());
    RiffChunk c;
    while (w.Next(&c) && chunks.size() < kMaxChunks) {
      if (c.id == kList) {
        RiffWalker inner(src, c.data, c.End());
        RiffChunk d;
        while (inner.Next(&d) && chunks.size() < kMaxChunks)
          if (IsSoundChunk(d.id, number) && d.size) chunks.push_back({d.data, d.size});
      } else if (IsSoundChunk(c.id, number) && c.size) {
        chunks.push_back({c.data, c.size});
      }
    }
  }
  return chunks;
}

// Owns the AviFile because the chunk offsets are read through its source. The position is a chunk
// index plus a byte offset within that chunk.
class AviReader final : public SoundReader {
 public:
  AviReader(std::unique_ptr<AviFile> avi, std::vector<SoundChunk> chunks)
      : avi_(std::move(avi)), chunks_(std::move(chunks)) {}
  // One call may span several chunks: with chunks of 1000 and 3000 bytes and a large limit it
  // returns 4000. Returning 0 tells the caller that the sound is over.
  uint32_t Fill(std::vector<uint8_t>* out, uint64_t limit) override {
    uint64_t want = std::min<uint64_t>(limit, 16384);
    uint32_t got = 0;
    while (want && chunk_ < chunks_.size()) {
      const SoundChunk& c = chunks_[chunk_];
      if (within_ >= c.size) {
        ++chunk_;
        within_ = 0;
        continue;
      }
      const size_t n = size_t(std::min<uint64_t>(want, c.size - within_));
      const size_t at = out->size();
      // Grown first so the source can write in place, then cut to what was really read.
      out->resize(at + n);
      const size_t read = avi_->Source()->ReadAt(c.offset + within_, out->data() + at, n);
      out->resize(at + read);
      got += uint32_t(read);
      if (read < n) {  // a damaged chunk ends the sound
        chunk_ = chunks_.size();
        break;
      }
      within_ += read;
      want -= read;
    }
    return got;
  }
  // Returns to the start set by SetStart, not to the first chunk.
  void Rewind() override { Seek(start_); }
  // Moves to a byte position of the stream and makes it the start.
  void SetStart(uint64_t bytes) {
    start_ = bytes;
    Seek(bytes);
  }

 private:
  void Seek(uint64_t bytes) {
    chunk_ = 0;
    within_ = 0;
    // With chunks of 1000 and 3000 bytes, 1500 lands 500 bytes into the second, and exactly 1000
    // lands at its beginning. A position past the end leaves no chunk, so Fill returns 0.
    while (chunk_ < chunks_.size() && bytes >= chunks_[chunk_].size) {
      bytes -= chunks_[chunk_].size;
      ++chunk_;
    }
    within_ = bytes;
  }

  std::unique_ptr<AviFile> avi_;
  std::vector<SoundChunk> chunks_;
  size_t chunk_ = 0;
  uint64_t within_ = 0, start_ = 0;
};

}  // namespace

bool OpenAviSound(const std::string& name, uint32_t track, SoundFormat* format, int32_t* frame_duration,
                  std::unique_ptr<SoundReader>* reader) {
  std::string error;
  std::unique_ptr<AviFile> avi = AviFile::Open(OpenFileSource(name), &error);
  if (!avi || track >= avi->SoundStreamCount()) return false;
  const AviSoundStream& s = avi->SoundStream(track);
  const int number = avi->SoundStreamNumber(track);
  // The fields read below reach up to byte 15, and format tag 1 is PCM.
  if (s.format.size() < 16 || Le16(s.format.data()) != 1) return false;
  const uint32_t channels = Le16(s.format.data() + 2), rate = Le32(s.format.data() + 4),
                 bits = Le16(s.format.data() + 14);
  if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0 || rate > 0x0FFFFFFF) return false;
  format->rate = int32_t(rate);
  format->bits = int32_t(bits);
  format->channels = int32_t(channels);
  format->coding = bits == 8 ? SampleCoding::kUnsigned8 : SampleCoding::kSigned16;
  // Counts the stream's length in sample frames: 1000 frames of 16-bit stereo make 4000 bytes. The
  // chunks may hold less, in which case Fill ends earlier.
  format->total = uint64_t(s.length) * (channels * bits / 8);
  format->buffer_size = 16384;
  // Scale 1 and rate 25 give 4000, which is 40 ms; a rate of 0 gives 0, meaning no frame duration.
  const AviVideoStream& v = avi->Video();
  *frame_duration = v.rate ? int32_t(std::min<uint64_t>(100000ull * v.scale / v.rate, INT32_MAX)) : 0;
  // Has to run before the file is moved into the reader, which leaves `avi` null.
  std::vector<SoundChunk> chunks = CollectChunks(avi.get(), number);
  *reader = std::make_unique<AviReader>(std::move(avi), std::move(chunks));
  return true;
}

// The cast is unchecked, so the reader must come from OpenAviSound.
void AviSeekSound(SoundReader* reader, uint64_t bytes) { static_cast<AviReader*>(reader)->SetStart(bytes); }

}  // namespace input
