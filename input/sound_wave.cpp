// Wave and raw sample files: the header walk over the RIFF chunk layer and the plain byte
// reader behind both.
#include <algorithm>
#include <cstring>

#include "input/riff.h"
#include "input/sound_internal.h"

namespace input {
namespace {

constexpr uint32_t kWave = FourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = FourCC('f', 'm', 't', ' ');
constexpr uint32_t kData = FourCC('d', 'a', 't', 'a');
constexpr uint16_t kTagPcm = 1, kTagFloat = 3, kTagExtensible = 0xFFFE;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Finds the first chunk with the id among the top-level chunks of the RIFF chunk.
bool FindChunk(ByteSource* source, const RiffChunk& riff, uint32_t id, RiffChunk* out) {
  RiffWalker walker(source, riff.data, riff.End());
  RiffChunk c;
  while (walker.Next(&c)) {
    if (c.id == id) {
      *out = c;
      return true;
    }
  }
  return false;
}

class FileReader final : public SoundReader {
 public:
  FileReader(std::unique_ptr<ByteSource> source, uint64_t start)
      : source_(std::move(source)), start_(start), pos_(start) {}
  uint32_t Fill(std::vector<uint8_t>* out, uint64_t limit) override {
    const size_t want = size_t(std::min<uint64_t>(limit, 16384));
    const size_t at = out->size();
    out->resize(at + want);
    const size_t got = want ? source_->ReadAt(pos_, out->data() + at, want) : 0;
    out->resize(at + got);
    pos_ += got;
    return uint32_t(got);
  }
  void Rewind() override { pos_ = start_; }

 private:
  std::unique_ptr<ByteSource> source_;
  uint64_t start_, pos_;
};

}  // namespace

bool ParseWaveHeader(ByteSource* source, SoundFormat* format) {
  uint8_t head[12];
  if (!source->ReadExact(0, head, sizeof head) || Le32(head) != kRiff || Le32(head + 8) != kWave)
    return false;
  RiffChunk riff;
  riff.id = kRiff;
  riff.list_type = kWave;
  riff.data = 12;
  // A RIFF size that claims less than the file holds is trusted; one that claims more is cut.
  riff.size = std::min<uint64_t>(uint64_t(Le32(head + 4)) >= 4 ? Le32(head + 4) - 4u : 0,
                                 source->Size() - 12);
  RiffChunk fmt, data;
  if (!FindChunk(source, riff, kFmt, &fmt) || fmt.size < 16) return false;
  uint8_t f[40] = {};
  const size_t fmt_bytes = size_t(std::min<uint64_t>(fmt.size, sizeof f));
  if (!source->ReadExact(fmt.data, f, fmt_bytes)) return false;
  uint16_t tag = Le16(f);
  const uint32_t channels = Le16(f + 2), rate = Le32(f + 4), bits = Le16(f + 14);
  if (tag == kTagExtensible) {
    // The sub-format's first two bytes carry the plain format tag.
    if (fmt_bytes < 40 || Le16(f + 16) < 22) return false;
    tag = Le16(f + 24);
  }
  if (channels < 1 || channels > 2 || rate == 0 || rate > 0x0FFFFFFF) return false;
  SampleCoding coding;
  if (tag == kTagPcm && bits == 8) coding = SampleCoding::kUnsigned8;
  else if (tag == kTagPcm && bits == 16) coding = SampleCoding::kSigned16;
  else if (tag == kTagPcm && bits == 24) coding = SampleCoding::kSigned24;
  else if (tag == kTagPcm && bits == 32) coding = SampleCoding::kSigned32;
  else if (tag == kTagFloat && bits == 32) coding = SampleCoding::kFloat32;
  else return false;
  if (!FindChunk(source, riff, kData, &data)) return false;
  format->rate = int32_t(rate);
  format->bits = int32_t(bits);
  format->channels = int32_t(channels);
  format->coding = coding;
  format->data_start = data.data;
  format->total = data.size;  // already cut to the file's end by the walker
  return true;
}

std::unique_ptr<SoundReader> FileSoundReader(std::unique_ptr<ByteSource> source, uint64_t start) {
  return std::make_unique<FileReader>(std::move(source), start);
}

}  // namespace input
