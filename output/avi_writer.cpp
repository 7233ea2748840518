#include "output/avi_writer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "input/avi_codes.h"

namespace veld::output {
namespace {

using namespace input::avi;

// The video is stream 0, the sound stream 1.
constexpr uint32_t kFrameDib = DataChunkId(0, kTypeDb);
constexpr uint32_t kFrameCompressed = DataChunkId(0, kTypeDc);
constexpr uint32_t kPaletteChange = DataChunkId(0, kTypePc);
constexpr uint32_t kSoundChunk = DataChunkId(1, kTypeWb);

// Room for a part's index entries in the stream headers: 512 parts, 512 GiB at the default
// limit.
constexpr uint32_t kSuperEntries = 512;
constexpr size_t kIndxBytes = 8 + 24 + 16 * kSuperEntries;
// The header area reserved at the front of the file, filled in at the end, when the streams'
// lengths (and whether there is sound) are known.
constexpr size_t kHeaderArea = 12 + 64 + (12 + 64 + 8 + 40 + 1024 + kIndxBytes) + (12 + 64 + 8 + 18 + kIndxBytes) +
                               (12 + 8 + 248) + 4096;

std::atomic<uint64_t> g_limit{kAviRiffLimit};

void PutRect(std::vector<uint8_t>* b, int32_t w, int32_t h) {
  AppendLE16(*b, 0);
  AppendLE16(*b, 0);
  AppendLE16(*b, uint32_t(w) & 0xFFFF);
  AppendLE16(*b, uint32_t(h) & 0xFFFF);
}

void PutChunkHead(std::vector<uint8_t>* b, uint32_t id, uint32_t size) {
  AppendLE32(*b, id);
  AppendLE32(*b, size);
}

// Starts a list inside a byte vector; FinishList fills in its size.
size_t BeginList(std::vector<uint8_t>* b, uint32_t type) {
  const size_t at = b->size();
  PutChunkHead(b, input::kList, 0);
  AppendLE32(*b, type);
  return at;
}
void FinishList(std::vector<uint8_t>* b, size_t at) {
  StoreLE32(b->data() + at + 4, uint32_t(b->size() - at - 8));
}

}  // namespace

void SetAviRiffLimit(uint64_t bytes) { g_limit = bytes ? bytes : kAviRiffLimit; }
uint64_t AviRiffLimit() { return g_limit; }

bool AviWriter::Create(const std::string& path, const AviVideoSpec& video) {
  video_ = video;
  if (video_.mjpeg) video_.bits = 24;
  limit_ = std::max<uint64_t>(g_limit, kHeaderArea + 4096);
  if (!file_.Create(path)) return false;
  Part p;
  p.riff = file_.BeginList(input::kRiff, kAvi);
  // The header area, a JUNK chunk until the headers are written over it.
  std::vector<uint8_t> zero(kHeaderArea - 8, 0);
  file_.Chunk(kJunk, zero.data(), zero.size());
  p.movi = file_.BeginList(input::kList, kMovi);
  parts_.push_back(std::move(p));
  return file_.ok();
}

void AviWriter::SetSound(const AviSoundSpec& sound) {
  if (has_sound_) return;
  sound_ = sound;
  block_ = uint32_t(sound.bits) * sound.channels / 8;
  has_sound_ = block_ != 0;
}

void AviWriter::WriteChunk(uint32_t id, const void* data, size_t size, uint32_t flags, int stream) {
  if (!ok()) return;
  if (size > 0x7FFFFFF0u) {
    failed_ = true;
    return;
  }
  Part* part = &parts_.back();
  const uint64_t need = 8 + size + (size & 1);
  // What this part still has to take: its indexes (idx1 in the first part; the standard
  // indexes in every part of a file that has more than one).
  const size_t entries = part->video.size() + part->sound.size();
  uint64_t indexes = 2 * (8 + 24) + 8 * uint64_t(entries + 1);
  if (parts_.size() == 1) indexes += 8 + 16 * uint64_t(idx1_.size() + 1);
  if (entries > 0 && file_.Pos() - part->riff + need + indexes > limit_) {
    EndPart(false);
    if (!ok()) return;
    if (parts_.size() >= kSuperEntries) {
      failed_ = true;  // no room left in the super indexes
      return;
    }
    Part next;
    next.riff = file_.BeginList(input::kRiff, kAvix);
    next.movi = file_.BeginList(input::kList, kMovi);
    parts_.push_back(std::move(next));
    part = &parts_.back();
  }
  const uint64_t at = file_.Chunk(id, data, size);
  const Entry e{id, flags, at, uint32_t(size)};
  if (parts_.size() == 1) idx1_.push_back(e);
  if (stream == 0) part->video.push_back(e);
  if (stream == 1) part->sound.push_back(e);
  largest_ = std::max(largest_, uint32_t(size));
}

uint32_t AviWriter::PutFrame(const uint8_t* data, size_t size, const uint8_t (*palette)[3]) {
  if (video_.bits == 8 && palette) {
    if (!have_palette_) {
      std::memcpy(first_palette_, palette, sizeof first_palette_);
      std::memcpy(palette_, palette, sizeof palette_);
      have_palette_ = true;
    } else if (std::memcmp(palette_, palette, sizeof palette_) != 0) {
      // The whole table: first entry 0, count 0 (meaning 256), flags 0, then R, G, B, 0.
      std::vector<uint8_t> change;
      AppendLE32(change, 0);
      for (int i = 0; i < 256; ++i) {
        change.insert(change.end(), palette[i], palette[i] + 3);
        change.push_back(0);
      }
      WriteChunk(kPaletteChange, change.data(), change.size(), kIndexNoTime, -1);
      std::memcpy(palette_, palette, sizeof palette_);
      palette_changes_ = true;
    }
  }
  const bool before = ok();
  WriteChunk(video_.mjpeg ? kFrameCompressed : kFrameDib, data, size, kIndexKeyFrame, 0);
  if (!before || !ok()) return 0;
  ++frames_;
  if (parts_.size() == 1) first_part_frames_ = frames_;
  return uint32_t(size);
}

uint32_t AviWriter::PutSound(const uint8_t* data, size_t size) {
  if (!has_sound_ || size == 0) return 0;
  size -= size % block_;
  const bool before = ok();
  WriteChunk(kSoundChunk, data, size, kIndexKeyFrame, 1);
  if (!before || !ok()) return 0;
  sound_bytes_ += size;
  return uint32_t(size);
}

void AviWriter::WriteStandardIndex(const std::vector<Entry>& entries, uint32_t id, uint64_t movi, uint32_t duration,
                                   std::vector<IndexRef>* refs) {
  std::vector<uint8_t> b;
  AppendLE16(b, 2);  // longs per entry
  b.push_back(0);  // sub-type
  b.push_back(1);  // an index of chunks
  AppendLE32(b, uint32_t(entries.size()));
  AppendLE32(b, id);
  AppendLE64(b, movi);
  AppendLE32(b, 0);
  for (const Entry& e : entries) {
    AppendLE32(b, uint32_t(e.header + 8 - movi));  // the data, from the base
    AppendLE32(b, e.size);                         // top bit clear: a key frame
  }
  const uint32_t code = FourCC('i', 'x', char(id & 0xFF), char((id >> 8) & 0xFF));
  const uint64_t at = file_.Chunk(code, b.data(), b.size());
  refs->push_back(IndexRef{at, uint32_t(b.size() + 8), duration});
}

void AviWriter::EndPart(bool last) {
  Part& part = parts_.back();
  if (!last) multi_ = true;
  if (multi_) {
    WriteStandardIndex(part.video, video_.mjpeg ? kFrameCompressed : kFrameDib, part.movi,
                       uint32_t(part.video.size()), &video_refs_);
    if (has_sound_) {
      uint64_t bytes = 0;
      for (const Entry& e : part.sound) bytes += e.size;
      WriteStandardIndex(part.sound, kSoundChunk, part.movi, uint32_t(bytes / block_), &sound_refs_);
    }
  }
  file_.EndList();  // movi
  if (parts_.size() == 1) {
    // idx1 offsets count from the 'movi' list's type field.
    const uint64_t base = part.movi + 8;
    std::vector<uint8_t> b;
    b.reserve(idx1_.size() * 16);
    for (const Entry& e : idx1_) {
      AppendLE32(b, e.id);
      AppendLE32(b, e.flags);
      AppendLE32(b, uint32_t(e.header - base));
      AppendLE32(b, e.size);
    }
    file_.Chunk(kIdx1, b.data(), b.size());
  }
  file_.EndList();  // RIFF
  // The entries are in the indexes now; a part's lists are not needed again.
  part.video.clear();
  part.video.shrink_to_fit();
  part.sound.clear();
  part.sound.shrink_to_fit();
}

std::vector<uint8_t> AviWriter::BuildHeaders() const {
  const uint32_t row = ((uint32_t(video_.bits) * uint32_t(video_.width) + 31) / 32) * 4;
  const uint32_t image = row * uint32_t(video_.height);
  const uint32_t frame_us =
      video_.rate ? uint32_t(std::min<uint64_t>(uint64_t(1000000) * video_.scale / video_.rate, UINT32_MAX)) : 0;
  const uint64_t sound_per_second = has_sound_ ? uint64_t(sound_.sample_rate) * block_ : 0;
  const uint64_t video_per_second = video_.scale ? uint64_t(largest_) * video_.rate / video_.scale : 0;
  std::vector<uint8_t> b;
  const size_t hdrl = BeginList(&b, kHdrl);
  PutChunkHead(&b, kAvih, 56);
  AppendLE32(b, frame_us);
  AppendLE32(b, uint32_t(std::min<uint64_t>(video_per_second + sound_per_second, UINT32_MAX)));
  AppendLE32(b, 0);  // padding granularity
  AppendLE32(b, kHasIndex | kTrustChunkType | (has_sound_ ? kIsInterleaved : 0));
  AppendLE32(b, first_part_frames_);  // frames of the first RIFF
  AppendLE32(b, 0);                   // initial frames
  AppendLE32(b, has_sound_ ? 2 : 1);
  AppendLE32(b, largest_ + 8);
  AppendLE32(b, uint32_t(video_.width));
  AppendLE32(b, uint32_t(video_.height));
  for (int i = 0; i < 4; ++i) AppendLE32(b, 0);

  auto super_index = [&](uint32_t id, const std::vector<IndexRef>& refs) {
    PutChunkHead(&b, kIndx, uint32_t(kIndxBytes - 8));
    AppendLE16(b, 4);    // longs per entry
    b.push_back(0);  // sub-type
    b.push_back(0);  // an index of indexes
    AppendLE32(b, uint32_t(refs.size()));
    AppendLE32(b, id);
    for (int i = 0; i < 3; ++i) AppendLE32(b, 0);
    for (uint32_t i = 0; i < kSuperEntries; ++i) {
      const IndexRef r = i < refs.size() ? refs[i] : IndexRef{0, 0, 0};
      AppendLE64(b, r.offset);
      AppendLE32(b, r.size);
      AppendLE32(b, r.duration);
    }
  };

  // The video stream.
  const size_t vstrl = BeginList(&b, kStrl);
  PutChunkHead(&b, kStrh, 56);
  AppendLE32(b, kVids);
  AppendLE32(b, video_.mjpeg ? kMjpg : kDib);
  AppendLE32(b, palette_changes_ ? kPaletteChanges : 0);
  AppendLE32(b, 0);  // priority, language
  AppendLE32(b, 0);  // initial frames
  AppendLE32(b, video_.scale);
  AppendLE32(b, video_.rate);
  AppendLE32(b, 0);  // start
  AppendLE32(b, frames_);
  AppendLE32(b, std::max(largest_, image));
  AppendLE32(b, 0xFFFFFFFFu);  // quality: the default
  AppendLE32(b, 0);            // sample size: frames vary
  PutRect(&b, video_.width, video_.height);
  const bool mapped = video_.bits == 8;
  PutChunkHead(&b, kStrf, 40 + (mapped ? 1024 : 0));
  AppendLE32(b, 40);
  AppendLE32(b, uint32_t(video_.width));
  AppendLE32(b, uint32_t(video_.height));
  AppendLE16(b, 1);
  AppendLE16(b, video_.bits);
  AppendLE32(b, video_.mjpeg ? kMjpg : 0);
  AppendLE32(b, video_.mjpeg ? uint32_t(video_.width) * uint32_t(video_.height) * 3 : image);
  AppendLE32(b, 0);
  AppendLE32(b, 0);
  AppendLE32(b, mapped ? 256 : 0);
  AppendLE32(b, 0);
  if (mapped)
    for (int i = 0; i < 256; ++i) {
      b.push_back(first_palette_[i][2]);
      b.push_back(first_palette_[i][1]);
      b.push_back(first_palette_[i][0]);
      b.push_back(0);
    }
  if (multi_) super_index(video_.mjpeg ? kFrameCompressed : kFrameDib, video_refs_);
  FinishList(&b, vstrl);

  if (has_sound_) {
    const size_t sstrl = BeginList(&b, kStrl);
    PutChunkHead(&b, kStrh, 56);
    AppendLE32(b, kAuds);
    AppendLE32(b, 0);
    AppendLE32(b, 0);
    AppendLE32(b, 0);
    AppendLE32(b, sound_.initial_frames);
    AppendLE32(b, block_);                                 // scale: one block
    AppendLE32(b, uint32_t(sound_per_second));             // rate: bytes a second
    AppendLE32(b, 0);
    AppendLE32(b, uint32_t(sound_bytes_ / block_));        // length in blocks
    AppendLE32(b, uint32_t(std::min<uint64_t>(sound_per_second, UINT32_MAX)));
    AppendLE32(b, 0xFFFFFFFFu);
    AppendLE32(b, block_);
    PutRect(&b, 0, 0);
    PutChunkHead(&b, kStrf, 18);
    AppendLE16(b, 1);  // PCM
    AppendLE16(b, sound_.channels);
    AppendLE32(b, sound_.sample_rate);
    AppendLE32(b, uint32_t(sound_per_second));
    AppendLE16(b, block_);
    AppendLE16(b, sound_.bits);
    AppendLE16(b, 0);
    if (multi_) super_index(kSoundChunk, sound_refs_);
    FinishList(&b, sstrl);
  }
  if (multi_) {
    const size_t odml = BeginList(&b, kOdml);
    PutChunkHead(&b, kDmlh, 248);
    AppendLE32(b, frames_);  // frames of the whole file
    b.resize(b.size() + 244, 0);
    FinishList(&b, odml);
  }
  FinishList(&b, hdrl);
  return b;
}

bool AviWriter::Finish() {
  if (parts_.empty()) return false;
  if (ok()) EndPart(true);
  std::vector<uint8_t> head = BuildHeaders();
  // The headers go over the front of the reserved area; a JUNK chunk fills the rest.
  if (head.size() + 8 > kHeaderArea) failed_ = true;
  if (ok()) {
    const size_t junk = kHeaderArea - head.size() - 8;
    PutChunkHead(&head, kJunk, uint32_t(junk));
    head.resize(kHeaderArea, 0);
    file_.Patch(12, head.data(), head.size());
  }
  const bool closed = file_.Close();
  return closed && !failed_;
}

}  // namespace veld::output
