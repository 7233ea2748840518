// The QuickTime / ISO box reader and the expansion of the sample tables.
#include "input/movie/mp4_file.h"

#include <algorithm>
#include <cstring>

namespace input {
namespace {

// Box headers are walked with bounds checks, and the tables found inside a track are turned into a
// flat list of samples. Mp4File::Open gives the source to a new file object, and Mp4Parser::Run
// then scans the top level up to the movie box. For a track, Walk first gathers the fields and raw
// tables, and Expand joins them afterwards, so the tables may come in any order. The handler must
// come before the sample description, because Description uses it to pick the entry's layout.
// Damaged tables leave a track with fewer samples or none.
constexpr int kMaxDepth = 12;
// A description box above 64 KiB is passed over; the format then stays empty and Moov drops the
// track.
constexpr size_t kMaxDescription = 1 << 16;

uint32_t Be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint64_t Be64(const uint8_t* p) { return (uint64_t(Be32(p)) << 32) | Be32(p + 4); }

// Absolute file offsets: data is the first byte after the header and end is one past the last, so
// Size() leaves the header out.
struct Box {
  uint32_t type = 0;
  uint64_t data = 0, end = 0;
  uint64_t Size() const { return end - data; }
};

// Walks the boxes between two offsets.
class BoxWalker {
 public:
  BoxWalker(ByteSource* s, uint64_t begin, uint64_t end) : s_(s), pos_(begin), end_(std::min(end, s->Size())) {}
  bool Next(Box* b) {
    // The first test keeps the unsigned subtraction from wrapping, and fewer than 8 bytes cannot
    // hold a header.
    if (pos_ >= end_ || end_ - pos_ < 8) return false;
    uint8_t h[16];
    if (!s_->ReadExact(pos_, h, 8)) return false;
    uint64_t size = Be32(h);
    b->type = Be32(h + 4);
    uint64_t header = 8;
    // A size of 1 says that the real size follows as a 64-bit number, which makes the header 16
    // bytes long.
    if (size == 1) {
      if (end_ - pos_ < 16 || !s_->ReadExact(pos_ + 8, h + 8, 8)) return false;
      size = Be64(h + 8);
      header = 16;
    } else if (size == 0) {
      size = end_ - pos_;  // to the end of the parent
    }
    // The size includes the header, so a smaller one would put the end before the data. It is
    // compared with the room left because pos_ + size could overflow. A box of size 24 at 100 gets
    // data 108 and end 124.
    if (size < header || size > end_ - pos_) return false;
    b->data = pos_ + header;
    b->end = pos_ + size;
    pos_ = b->end;
    return true;
  }

 private:
  ByteSource* s_;
  uint64_t pos_, end_;
};

// A box over the limit returns false with the vector untouched; an empty box succeeds without a
// read. Callers check the length before they index.
bool ReadBox(ByteSource* s, const Box& b, size_t limit, std::vector<uint8_t>* out) {
  if (b.Size() > limit) return false;
  out->resize(size_t(b.Size()));
  return out->empty() || s->ReadExact(b.data, out->data(), out->size());
}

// The high byte comes first, so 0x6A706567 becomes "jpeg"; bytes that do not print become '?'.
std::string CodeText(uint32_t c) {
  std::string t(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char ch = char((c >> (24 - 8 * i)) & 0xFF);
    t[size_t(i)] = (ch >= 32 && ch < 127) ? ch : '?';
  }
  return t;
}

// The raw tables of one track before expansion.
struct Tables {
  // Whole payloads, with the version word and the entry count still in front: entries start at
  // byte 8, or at 12 in stsz.
  std::vector<uint8_t> stts, stsc, stsz, stco, stss;
  bool co64 = false;
};

}  // namespace

class Mp4Parser {
 public:
  Mp4Parser(Mp4File* f) : f_(f), s_(f->source_.get()) {}

  bool Run(std::string* error) {
    BoxWalker top(s_, 0, s_->Size());
    Box b;
    bool moov = false;
    bool first = true;
    // Only headers are read at this level, so a large media box ahead of the movie box costs no
    // more than a jump over it.
    while (top.Next(&b)) {
      if (first) {
        // Files begin with a box of a known kind; anything else is not a movie file.
        static const uint32_t kStarts[] = {BoxCode("ftyp"), BoxCode("moov"), BoxCode("mdat"), BoxCode("wide"),
                                           BoxCode("free"), BoxCode("skip"), BoxCode("pnot"), BoxCode("uuid")};
        if (std::find(std::begin(kStarts), std::end(kStarts), b.type) == std::end(kStarts)) break;
        first = false;
      }
      if (b.type == BoxCode("moov")) {
        moov = true;
        Moov(b);
        break;
      }
    }
    if (!moov) {
      *error = "not a QuickTime movie file";
      return false;
    }
    if (f_->tracks_.empty()) {
      *error = "the movie has no readable tracks";
      return false;
    }
    return true;
  }

 private:
  void Moov(const Box& moov) {
    BoxWalker w(s_, moov.data, moov.end);
    Box b;
    std::vector<uint8_t> d;
    while (w.Next(&b)) {
      if (b.type == BoxCode("mvhd") && ReadBox(s_, b, 4096, &d) && d.size() >= 32) {
        // Version 1 stores its two dates in 64 bits, which moves the timescale from byte 12 to 20
        // and widens the duration to 8 bytes. The 32 bytes required above cover both layouts.
        if (d[0] == 1) {
          f_->timescale_ = Be32(&d[20]);
          f_->duration_ = Be64(&d[24]);
        } else {
          f_->timescale_ = Be32(&d[12]);
          f_->duration_ = Be32(&d[16]);
        }
      } else if (b.type == BoxCode("trak") && f_->tracks_.size() < 64) {
        Mp4Track t;
        Tables tab;
        Walk(b, 0, &t, &tab);
        // A track lacking one of these is dropped. A track that is kept can still have no samples,
        // so users must test for that.
        if (t.handler && t.timescale && !t.format.empty()) {
          Expand(&t, tab);
          f_->tracks_.push_back(std::move(t));
        }
      }
    }
  }

  // Descends through the container boxes of a track.
  void Walk(const Box& parent, int depth, Mp4Track* t, Tables* tab) {
    // The usual chain trak, mdia, minf, stbl reaches depth 3; the limit bounds the recursion when
    // containers are nested further.
    if (depth > kMaxDepth) return;
    BoxWalker w(s_, parent.data, parent.end);
    Box b;
    std::vector<uint8_t> d;
    // The widest entry, in stsc, takes 12 bytes, and 16 more leave room for the table's own
    // header.
    const size_t table_limit = size_t(kMaxMovieSamples) * 12 + 16;
    while (w.Next(&b)) {
      const uint32_t ty = b.type;
      if (ty == BoxCode("mdia") || ty == BoxCode("minf") || ty == BoxCode("stbl")) {
        Walk(b, depth + 1, t, tab);
      } else if (ty == BoxCode("tkhd") && ReadBox(s_, b, 4096, &d) && d.size() >= 24) {
        t->id = Be32(&d[d[0] == 1 ? 20 : 12]);
      } else if (ty == BoxCode("mdhd") && ReadBox(s_, b, 4096, &d) && d.size() >= 24) {
        if (d[0] == 1 && d.size() >= 36) {
          t->timescale = Be32(&d[20]);
          t->duration = Be64(&d[24]);
        } else {
          t->timescale = Be32(&d[12]);
          t->duration = Be32(&d[16]);
        }
      } else if (ty == BoxCode("hdlr") && ReadBox(s_, b, 4096, &d) && d.size() >= 12) {
        t->handler = Be32(&d[8]);
      } else if (ty == BoxCode("stsd") && ReadBox(s_, b, kMaxDescription, &d)) {
        Description(d, t);
      } else if (ty == BoxCode("stts")) {
        ReadBox(s_, b, table_limit, &tab->stts);
      } else if (ty == BoxCode("stsc")) {
        ReadBox(s_, b, table_limit, &tab->stsc);
      } else if (ty == BoxCode("stsz")) {
        ReadBox(s_, b, table_limit, &tab->stsz);
      } else if (ty == BoxCode("stco") || ty == BoxCode("co64")) {
        tab->co64 = ty == BoxCode("co64");
        ReadBox(s_, b, table_limit, &tab->stco);
      } else if (ty == BoxCode("stss")) {
        ReadBox(s_, b, table_limit, &tab->stss);
      }
    }
  }

  // The first sample description: its code, and the fields of a video or sound entry.
  void Description(const std::vector<uint8_t>& d, Mp4Track* t) {
    // Byte 4 holds the number of descriptions and byte 8 starts the first, whose leading word is
    // its own size. That size is cut to the bytes present, so the checks on it below also guard
    // the reads.
    if (d.size() < 16 || Be32(&d[4]) == 0) return;
    const size_t size = std::min<size_t>(Be32(&d[8]), d.size() - 8);
    if (size < 16) return;
    const uint8_t* e = &d[8];
    t->format = CodeText(Be32(e + 4));
    size_t children = size;
    if (t->handler == BoxCode("vide") && size >= 86) {
      t->width = int32_t(Be16(e + 32));
      t->height = int32_t(Be16(e + 34));
      t->depth = int32_t(Be16(e + 82));
      children = 86;
    } else if (t->handler == BoxCode("soun") && size >= 36) {
      t->sound_version = int32_t(Be16(e + 16));
      t->channels = int32_t(Be16(e + 24));
      t->sample_bits = int32_t(Be16(e + 26));
      // The rate is 16.16 fixed point: 0xBB800000 gives 48000.
      t->sample_rate = int32_t(Be32(e + 32) >> 16);
      children = 36;
      if (t->sound_version == 1 && size >= 52) {
        t->bytes_per_frame = Be32(e + 44);
        children = 52;
      } else if (t->sound_version == 2 && size >= 72) {
        double rate;
        const uint64_t bits = Be64(e + 40);
        // The version 2 rate is a 64-bit float, copied as bits. Values outside 1 to 1e6, and NaN,
        // become 0, which Mp4SoundDecoder refuses for uncompressed sound.
        std::memcpy(&rate, &bits, 8);
        t->sample_rate = (rate >= 1 && rate <= 1e6) ? int32_t(rate) : 0;
        t->channels = int32_t(std::min<uint32_t>(Be32(e + 48), 1024));
        t->sample_bits = int32_t(std::min<uint32_t>(Be32(e + 56), 1024));
        t->lpcm_flags = Be32(e + 60);
        t->bytes_per_frame = Be32(e + 64);
        children = 72;
      }
    }
    if (children < size) Extensions(e, children, size, 0, t);
  }

  // Boxes inside a sample description ('wave' holds more of them in QuickTime files).
  void Extensions(const uint8_t* e, size_t begin, size_t end, int depth, Mp4Track* t) {
    size_t at = begin;
    // A step is never longer than the room left, so end - at cannot wrap. The depth test bounds
    // 'wave' boxes inside each other.
    while (depth < 3 && end - at >= 8) {
      const size_t size = Be32(e + at);
      const uint32_t type = Be32(e + at + 4);
      if (size < 8 || size > end - at) break;
      if (type == BoxCode("enda") && size >= 10) t->little_endian = Be16(e + at + 8) != 0;
      else if (type == BoxCode("dOps")) t->codec_box.assign(e + at + 8, e + at + size);
      else if (type == BoxCode("wave")) Extensions(e, at + 8, at + size, depth + 1, t);
      at += size;
    }
  }

  // Places, sizes, times and key flags of the samples.
  void Expand(Mp4Track* t, const Tables& tab) {
    if (tab.stsz.size() < 12 || tab.stco.size() < 8 || tab.stsc.size() < 8) return;
    const uint64_t file_size = s_->Size();
    const uint32_t constant = Be32(&tab.stsz[4]);
    const bool pcm_format = t->handler == BoxCode("soun") && IsPcm(t->format);
    uint64_t count = Be32(&tab.stsz[8]);
    // With a size per sample, the count may not exceed the table's entries, which keeps the index
    // in the loop below in range. Uncompressed sound with a constant size is cut chunk by chunk
    // instead.
    if (constant == 0) count = std::min<uint64_t>(count, (tab.stsz.size() - 12) / 4);
    else if (!pcm_format) count = std::min<uint64_t>(count, file_size / constant + 1);  // what the file can hold
    const uint64_t chunk_count = std::min<uint64_t>(Be32(&tab.stco[4]), (tab.stco.size() - 8) / (tab.co64 ? 8 : 4));
    const uint64_t stsc_count = std::min<uint64_t>(Be32(&tab.stsc[4]), (tab.stsc.size() - 8) / 12);
    if (chunk_count == 0 || stsc_count == 0) return;
    auto chunk_offset = [&](uint64_t c) {
      return tab.co64 ? Be64(&tab.stco[8 + c * 8]) : uint64_t(Be32(&tab.stco[8 + c * 4]));
    };
    // Uncompressed sound: the chunk's sample frames as runs of bytes.
    const bool pcm = pcm_format && constant != 0;
    if (pcm) {
      // A constant size above 1 is taken as the bytes of a sample frame. Otherwise the
      // description's value is used, then channels times bytes per sample: 2 channels of 16 bits
      // give 4. Zero has to be refused because it is a divisor below.
      const uint32_t channel_bytes = uint32_t(std::max(t->channels, 0)) * uint32_t(std::max(t->sample_bits, 0) / 8);
      uint32_t bpf = constant > 1 ? constant : (t->bytes_per_frame ? t->bytes_per_frame : channel_bytes);
      if (t->sound_version == 1 && constant <= 1 && t->bytes_per_frame) bpf = t->bytes_per_frame;
      if (bpf == 0 || bpf > 4096) return;
      t->bytes_per_frame = bpf;
    }
    uint64_t sample = 0;
    uint64_t entry = 0;
    // No run may exceed kMaxSampleBytes, so a long chunk is split: 10 frames with a limit of 4
    // become runs of 4, 4 and 2.
    const uint32_t max_run = kMaxSampleBytes / (pcm ? t->bytes_per_frame : 1);
    // Chunks are numbered from 1 in stsc but c starts at 0, hence the c + 1. An entry holds until
    // the next one's first chunk: with entries for chunks 1 and 4, c = 0 to 2 use the first and c
    // = 3 moves on to the second.
    for (uint64_t c = 0; c < chunk_count && sample < count && t->samples.size() < kMaxMovieSamples; ++c) {
      while (entry + 1 < stsc_count && Be32(&tab.stsc[8 + (entry + 1) * 12]) <= c + 1) ++entry;
      uint64_t n = std::min<uint64_t>(Be32(&tab.stsc[8 + entry * 12 + 4]), count - sample);
      uint64_t at = chunk_offset(c);
      if (pcm) {
        // Sample frames are cut to what the file holds after the chunk's start.
        const uint64_t held = at < file_size ? (file_size - at) / t->bytes_per_frame : 0;
        uint64_t frames = std::min(n, held);
        // The full n is counted even when the file holds fewer frames, so later chunks keep their
        // share of the total.
        sample += n;
        while (frames > 0 && t->samples.size() < kMaxMovieSamples) {
          const uint64_t run = std::min<uint64_t>(frames, max_run);
          MediaSample m;
          m.offset = at;
          m.size = uint32_t(run * t->bytes_per_frame);
          t->samples.push_back(m);
          t->sample_frames += run;
          at += m.size;
          frames -= run;
        }
        continue;
      }
      // Samples lie back to back within a chunk, so each starts where the one before it ended.
      for (uint64_t i = 0; i < n && t->samples.size() < kMaxMovieSamples; ++i, ++sample) {
        MediaSample m;
        m.offset = at;
        m.size = constant ? constant : Be32(&tab.stsz[12 + sample * 4]);
        at += m.size;
        t->samples.push_back(m);
      }
    }
    // Runs of uncompressed sound get no times here; PacketSound finds positions from their sizes.
    if (pcm) return;
    // Times from the time-to-sample table; samples it does not cover follow the last delta.
    const uint64_t stts_count = tab.stts.size() >= 8 ? std::min<uint64_t>(Be32(&tab.stts[4]), (tab.stts.size() - 8) / 8) : 0;
    // Entries (2 samples, 100) and (1 sample, 50) give times 0, 100 and 200; a fourth sample, not
    // covered, starts at 250 and a fifth at 300.
    int64_t time = 0;
    uint32_t delta = 0;
    size_t i = 0;
    for (uint64_t e = 0; e < stts_count && i < t->samples.size(); ++e) {
      const uint64_t n = Be32(&tab.stts[8 + e * 8]);
      delta = Be32(&tab.stts[8 + e * 8 + 4]);
      for (uint64_t k = 0; k < n && i < t->samples.size(); ++k, ++i) {
        t->samples[i].time = time;
        time += delta;
        // A table of zero deltas leaves the flag false, and QTFileOpen then works from a frame
        // rate.
        if (delta) t->samples_timed = true;
      }
    }
    for (; i < t->samples.size(); ++i) {
      t->samples[i].time = time;
      time += delta;
    }
    // With this table present, only the listed samples are keys, plus the first, so that a search
    // backwards for a key ends. Numbers count from 1, and those out of range are ignored.
    if (tab.stss.size() >= 8) {
      for (MediaSample& m : t->samples) m.key = false;
      const uint64_t n = std::min<uint64_t>(Be32(&tab.stss[4]), (tab.stss.size() - 8) / 4);
      for (uint64_t k = 0; k < n; ++k) {
        const uint64_t number = Be32(&tab.stss[8 + k * 4]);
        if (number >= 1 && number <= t->samples.size()) t->samples[number - 1].key = true;
      }
      if (!t->samples.empty()) t->samples[0].key = true;
    }
  }

  // These codes must match the uncompressed ones in Mp4SoundDecoder, which compares its frame size
  // with the bytes_per_frame settled in Expand. The space in "raw " is part of the code.
  static bool IsPcm(const std::string& f) {
    return f == "twos" || f == "sowt" || f == "lpcm" || f == "raw " || f == "in24" || f == "in32" || f == "fl32" ||
           f == "fl64" || f == "NONE";
  }

  Mp4File* f_;
  ByteSource* s_;
};

std::unique_ptr<Mp4File> Mp4File::Open(std::unique_ptr<ByteSource> source, std::string* error) {
  if (!source) {
    *error = "cannot be opened";
    return nullptr;
  }
  auto f = std::unique_ptr<Mp4File>(new Mp4File);
  // The parser copies the raw source pointer when it is built, so the source has to be in place
  // first.
  f->source_ = std::move(source);
  Mp4Parser p(f.get());
  if (!p.Run(error)) return nullptr;
  return f;
}

// n goes down only on tracks whose handler matches, since && stops before it on the others. The
// pointer is into tracks_ and lives as long as the file.
const Mp4Track* Mp4File::Find(uint32_t handler, uint32_t n) const {
  for (const Mp4Track& t : tracks_)
    if (t.handler == handler && n-- == 0) return &t;
  return nullptr;
}

}  // namespace input
