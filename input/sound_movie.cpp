// Sound readers over the WebM / Matroska and QuickTime movie readers.
#include "input/sound_movie.h"

#include <algorithm>

#include "include/tovutil_qt.h"
#include "input/movie/ds_reader.h"

namespace input {
namespace {

// Adapts the two movie libraries' sound handles to the SoundReader interface, so opening code can
// treat them like other sources. Each open function copies the track's format into a SoundFormat
// and hands over a reader that owns the handle and closes it on destruction. Fill appends at most
// 16384 bytes per call and returns 0 when it got nothing. The QuickTime reader can also be moved
// to a later start, to which Rewind then returns.
class WebmSoundReader : public SoundReader {
 public:
  explicit WebmSoundReader(DSSoundReader* r) : r_(r) {}
  ~WebmSoundReader() override { DSSFileClose(r_); }
  uint32_t Fill(std::vector<uint8_t>* out, uint64_t limit) override {
    const uint64_t n = std::min<uint64_t>({limit, r_->remaining, 16384});
    if (n == 0) return 0;
    const size_t at = out->size();
    // Grows the vector by the full request so the bytes land in place, then shrinks it to what
    // arrived; a negative result counts as 0 and keeps the earlier bytes.
    out->resize(at + n);
    const int32_t got = DSSFileGet(r_, out->data() + at, int32_t(n));
    out->resize(at + size_t(std::max(got, 0)));
    return uint32_t(std::max(got, 0));
  }
  void Rewind() override { DSSFileReset(r_); }

 private:
  DSSoundReader* r_;
};

class QuickTimeSoundReader : public SoundReader {
 public:
  explicit QuickTimeSoundReader(QTSFile* q) : q_(q) {}
  ~QuickTimeSoundReader() override { QTSFileClose(q_); }
  uint32_t Fill(std::vector<uint8_t>* out, uint64_t limit) override {
    const uint64_t n = std::min<uint64_t>(limit, 16384);
    if (n == 0) return 0;
    const size_t at = out->size();
    out->resize(at + n);
    const int32_t got = QTSFileGet(q_, out->data() + at, int32_t(n));
    out->resize(at + size_t(std::max(got, 0)));
    return uint32_t(std::max(got, 0));
  }
  void Rewind() override { QTSFileGoto(q_, start_ms_); }
  void Start(uint64_t bytes) {
    const uint64_t per_second = uint64_t(q_->sample_rate) * uint64_t(std::max(q_->bytes_per_frame, 1));
    // At 44100 Hz and 4 bytes per frame, 88200 bytes give 88200 * 1000 / 176400 = 500 ms. A zero
    // rate gives 0 instead of dividing by zero.
    start_ms_ = per_second ? int32_t(std::min<uint64_t>(bytes * 1000 / per_second, INT32_MAX)) : 0;
    Rewind();
  }

 private:
  QTSFile* q_;
  int32_t start_ms_ = 0;
};

SampleCoding CodingOf(int32_t bits) { return bits == 8 ? SampleCoding::kUnsigned8 : SampleCoding::kSigned16; }

}  // namespace

bool OpenWebmSound(const std::string& name, SoundFormat* format, std::unique_ptr<SoundReader>* reader) {
  DSSoundReader* r = DSSFileOpen(name.c_str());
  if (!r) return false;
  format->rate = r->rate;
  format->bits = r->bits;
  format->channels = r->channels;
  format->coding = CodingOf(r->bits);
  format->total = r->total_bytes;
  format->buffer_size = 16384;
  *reader = std::make_unique<WebmSoundReader>(r);
  return true;
}

// The frame duration is 100000 * den / num, so 25/1 gives 4000, which is 40 ms.
bool OpenQuickTimeSound(const std::string& name, int32_t track, TOVMessageCallback message, SoundFormat* format,
                        int32_t* frame_duration, std::unique_ptr<SoundReader>* reader) {
  // Tracks count from 0 here but from 1 in QTSFileOpen; a negative track becomes the first.
  QTSFile* q = QTSFileOpen(name.c_str(), std::max(track, 0) + 1, message);
  if (!q) return false;
  format->rate = q->sample_rate;
  format->bits = q->bits;
  format->channels = q->channels;
  format->coding = CodingOf(q->bits);
  format->total = q->total_bytes;
  format->buffer_size = 16384;
  *frame_duration = q->video_rate_num > 0
                        ? int32_t(std::min<int64_t>(int64_t(100000) * q->video_rate_den / q->video_rate_num, INT32_MAX))
                        : 0;
  *reader = std::make_unique<QuickTimeSoundReader>(q);
  return true;
}

// The cast is unchecked, so the reader must come from OpenQuickTimeSound.
void QuickTimeSoundStart(SoundReader* reader, uint64_t bytes) { static_cast<QuickTimeSoundReader*>(reader)->Start(bytes); }

}  // namespace input
