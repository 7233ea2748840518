#include "input/avi_file.h"

#include <algorithm>
#include <cstring>

#include "input/avi_codes.h"

namespace input {
namespace {

using namespace avi;

// Limits that keep damaged headers from asking for huge memory.
constexpr size_t kMaxHeaderChunk = 1 << 20;
constexpr size_t kMaxIndexChunk = size_t{256} << 20;
constexpr size_t kMaxFrames = size_t{1} << 24;
constexpr uint32_t kMaxFrameBytes = 64u << 20;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint64_t Le64(const uint8_t* p) { return Le32(p) | (uint64_t{Le32(p + 4)} << 32); }

// The stream number of a chunk id ("01dc" is stream 1), or -1.
int StreamOf(uint32_t id) {
  const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
  if (a < 0 || a > 9 || b < 0 || b > 9) return -1;
  return a * 10 + b;
}

}  // namespace

std::unique_ptr<AviFile> AviFile::Open(std::unique_ptr<ByteSource> source, std::string* error) {
  if (!source) {
    if (error) *error = "cannot read the file";
    return nullptr;
  }
  std::unique_ptr<AviFile> avi(new AviFile);
  avi->source_ = std::move(source);
  ByteSource* src = avi->source_.get();

  RiffWalker top(src, 0, src->Size());
  RiffChunk riff;
  if (!top.Next(&riff) || riff.id != kRiff || riff.list_type != kAvi) {
    if (error) *error = "not an AVI file";
    return nullptr;
  }
  // The first RIFF holds the headers, a 'movi' list and maybe idx1; extension RIFFs of
  // OpenDML files hold further 'movi' lists.
  std::vector<RiffChunk> movis;
  RiffChunk idx1;
  bool have_idx1 = false, have_headers = false;
  RiffWalker inner(src, riff.data, riff.End());
  RiffChunk c;
  while (inner.Next(&c)) {
    if (c.id == kList && c.list_type == kHdrl && !have_headers) {
      have_headers = avi->ReadHeaders(c, error);
      if (!have_headers) return nullptr;
    } else if (c.id == kList && c.list_type == kMovi) {
      movis.push_back(c);
    } else if (c.id == kIdx1 && !have_idx1) {
      idx1 = c;
      have_idx1 = true;
    }
  }
  if (!have_headers || avi->video_number_ < 0) {
    if (error) *error = "the AVI file has no video stream";
    return nullptr;
  }
  for (int extra = 0; extra < 4096 && top.Next(&c); ++extra) {
    if (c.id != kRiff || c.list_type != kAvix) continue;
    RiffWalker x(src, c.data, c.End());
    RiffChunk m;
    while (x.Next(&m))
      if (m.id == kList && m.list_type == kMovi) movis.push_back(m);
  }

  // The OpenDML indexes list frames only: a stream whose palette changes is read by a scan,
  // which keeps its palette change chunks in order among the frames.
  if (!avi->video_palette_changes_ && !avi->video_super_index_.empty() &&
      avi->ReadSuperIndex(avi->video_super_index_) && !avi->frames_.empty()) {
    avi->index_kind_ = "odml";
  } else {
    avi->frames_.clear();
    avi->palettes_.clear();
    // idx1 covers the first RIFF only, so such a stream in several RIFFs is scanned too.
    const bool scan_parts = avi->video_palette_changes_ && movis.size() > 1;
    if (!scan_parts && have_idx1 && !movis.empty() && avi->ReadIdx1(idx1, movis[0].data - 4) &&
        !avi->frames_.empty()) {
      // index_kind_ set by ReadIdx1
    } else {
      avi->frames_.clear();
      avi->palettes_.clear();
      for (const RiffChunk& m : movis) avi->ScanMovi(m);
      avi->index_kind_ = "scan";
    }
  }
  avi->movis_ = movis;
  if (avi->frames_.empty()) {
    if (error) *error = "the AVI file holds no video frames";
    return nullptr;
  }
  // The header's length, when given, cannot promise more frames than the index holds.
  if (avi->video_.length && avi->video_.length < avi->frames_.size()) avi->frames_.resize(avi->video_.length);
  return avi;
}

bool AviFile::ReadHeaders(const RiffChunk& hdrl, std::string* error) {
  RiffWalker w(source_.get(), hdrl.data, hdrl.End());
  RiffChunk c;
  int number = 0;
  while (w.Next(&c)) {
    if (c.id == kList && c.list_type == kStrl) {
      if (number < 100) ReadStreamList(c, number);
      ++number;
    }
  }
  return true;
}

bool AviFile::ReadStreamList(const RiffChunk& strl, int stream_number) {
  RiffWalker w(source_.get(), strl.data, strl.End());
  RiffChunk c;
  std::vector<uint8_t> strh, strf, indx;
  while (w.Next(&c)) {
    if (c.id == kStrh && strh.empty()) ReadChunkData(source_.get(), c, kMaxHeaderChunk, &strh);
    else if (c.id == kStrf && strf.empty()) ReadChunkData(source_.get(), c, kMaxHeaderChunk, &strf);
    else if (c.id == kIndx && indx.empty()) ReadChunkData(source_.get(), c, kMaxHeaderChunk, &indx);
  }
  if (strh.size() < 48) return false;
  const uint32_t type = Le32(strh.data());
  if (type == kVids && video_number_ < 0) {
    if (strf.size() < 40) return false;
    video_number_ = stream_number;
    video_.handler = Le32(strh.data() + 4);
    video_.scale = Le32(strh.data() + 20);
    video_.rate = Le32(strh.data() + 24);
    video_.start = Le32(strh.data() + 28);
    video_.length = Le32(strh.data() + 32);
    if (strh.size() >= 56)
      for (int i = 0; i < 4; ++i) video_.rect[i] = int16_t(Le16(strh.data() + 48 + 2 * i));
    video_.format = std::move(strf);
    video_super_index_ = std::move(indx);
    video_palette_changes_ = (Le32(strh.data() + 8) & kPaletteChanges) != 0;
  } else if (type == kAuds) {
    AviSoundStream a;
    a.present = true;
    a.scale = Le32(strh.data() + 20);
    a.rate = Le32(strh.data() + 24);
    a.start = Le32(strh.data() + 28);
    a.length = Le32(strh.data() + 32);
    a.sample_size = Le32(strh.data() + 44);
    a.format = std::move(strf);
    if (!sound_.present) {
      sound_ = a;
      sound_number_ = stream_number;
    }
    sounds_.push_back(std::move(a));
    sound_numbers_.push_back(stream_number);
  }
  return true;
}

void AviFile::AddChunk(uint32_t id, uint64_t data, uint32_t size) {
  if (StreamOf(id) != video_number_ || frames_.size() >= kMaxFrames) return;
  const uint16_t type = uint16_t(id >> 16);
  if (type == kTypeDb || type == kTypeDc) {
    AviFrameEntry e;
    e.offset = data;
    e.size = size;
    e.palette_changes = uint32_t(palettes_.size());
    frames_.push_back(e);
  } else if (type == kTypePc && palettes_.size() < kMaxFrames) {
    palettes_.push_back(AviPaletteChange{data, size});
  }
}

bool AviFile::ReadSuperIndex(const std::vector<uint8_t>& indx) {
  if (indx.size() < 24) return false;
  const uint8_t index_type = indx[3];
  const uint32_t in_use = Le32(indx.data() + 4);
  ByteSource* src = source_.get();
  auto read_standard = [&](const uint8_t* p, size_t n, uint32_t entries) {
    // The standard index: base offset and 8-byte entries (offset from base, size with the
    // top bit marking frames that are not key frames).
    if (n < 24) return;
    const uint64_t base = Le64(p + 12);
    entries = uint32_t(std::min<uint64_t>(entries, (n - 24) / 8));
    for (uint32_t i = 0; i < entries && frames_.size() < kMaxFrames; ++i) {
      const uint8_t* e = p + 24 + size_t(i) * 8;
      AviFrameEntry f;
      f.offset = base + Le32(e);
      f.size = Le32(e + 4) & 0x7FFFFFFFu;
      f.palette_changes = 0;
      frames_.push_back(f);
    }
  };
  if (index_type == 1) {  // a standard index held directly in the stream list
    read_standard(indx.data(), indx.size(), in_use);
    return true;
  }
  if (index_type != 0) return false;
  const uint32_t entries = uint32_t(std::min<uint64_t>(in_use, (indx.size() - 24) / 16));
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = indx.data() + 24 + size_t(i) * 16;
    const uint64_t at = Le64(e);
    uint8_t head[8];
    if (!src->ReadExact(at, head, 8)) return false;
    RiffChunk ix;
    ix.id = Le32(head);
    ix.data = at + 8;
    ix.size = std::min<uint64_t>(Le32(head + 4), src->Size() - ix.data);
    std::vector<uint8_t> body;
    if (!ReadChunkData(src, ix, kMaxIndexChunk, &body) || body.size() < 24 || body[3] != 1) return false;
    read_standard(body.data(), body.size(), Le32(body.data() + 4));
  }
  return true;
}

bool AviFile::ReadIdx1(const RiffChunk& idx1, uint64_t movi_base) {
  std::vector<uint8_t> body;
  if (!ReadChunkData(source_.get(), idx1, kMaxIndexChunk, &body)) return false;
  const size_t count = body.size() / 16;
  // Offsets count from the 'movi' list's type field, or, in files from some writers, from
  // the start of the file: the first entry of a stream tells which by pointing at its chunk.
  uint64_t base = movi_base;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = body.data() + i * 16;
    const uint32_t id = Le32(e);
    if (StreamOf(id) < 0) continue;
    const uint32_t off = Le32(e + 8);
    uint8_t head[4];
    const bool relative = source_->ReadExact(movi_base + off, head, 4) && Le32(head) == id;
    const bool absolute = source_->ReadExact(off, head, 4) && Le32(head) == id;
    if (!relative && absolute) base = 0;
    break;
  }
  index_kind_ = base == 0 ? "idx1-absolute" : "idx1";
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = body.data() + i * 16;
    const uint32_t id = Le32(e);
    if (id == kRec) continue;
    AddChunk(id, base + Le32(e + 8) + 8, Le32(e + 12));
  }
  return true;
}

void AviFile::ScanMovi(const RiffChunk& movi) {
  // 'rec ' lists group the chunks of one moment; their chunks are read in file order.
  RiffWalker w(source_.get(), movi.data, movi.End());
  RiffChunk c;
  while (w.Next(&c) && frames_.size() < kMaxFrames) {
    if (c.id != kList) {
      AddChunk(c.id, c.data, uint32_t(std::min<uint64_t>(c.size, UINT32_MAX)));
      continue;
    }
    RiffWalker inner(source_.get(), c.data, c.End());
    RiffChunk d;
    while (inner.Next(&d))
      if (d.id != kList) AddChunk(d.id, d.data, uint32_t(std::min<uint64_t>(d.size, UINT32_MAX)));
  }
}

bool AviFile::ReadFrame(uint32_t i, std::vector<uint8_t>* out) {
  out->clear();
  if (i >= frames_.size()) return false;
  const AviFrameEntry& f = frames_[i];
  if (f.size == 0) return true;
  if (f.size > kMaxFrameBytes || f.offset > source_->Size() || f.size > source_->Size() - f.offset) return false;
  out->resize(f.size);
  return source_->ReadExact(f.offset, out->data(), f.size);
}

bool AviFile::ReadPaletteChange(uint32_t i, std::vector<uint8_t>* out) {
  out->clear();
  if (i >= palettes_.size()) return false;
  const AviPaletteChange& p = palettes_[i];
  if (p.size > 4 * 256 + 4 || p.offset > source_->Size()) return false;
  out->resize(p.size);
  return source_->ReadExact(p.offset, out->data(), p.size);
}

}  // namespace input
