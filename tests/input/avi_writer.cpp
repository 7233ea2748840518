/*
 * Serialises a Spec and a list of chunks into an AVI file, either as a byte vector or on disk.
 * Small helpers wrap bytes into RIFF chunks and lists, the stream headers are built from those,
 * and one function lays out the whole file. With the OpenDML index the result comes in two parts,
 * a head and a tail holding the frames, which may lie far apart; the other layouts fit entirely in
 * the head. The two public functions differ in how they join these parts.
 */
#include "tests/input/avi_writer.h"
#include "util/endian.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace testavi {
namespace {

// Copies exactly four bytes without looking for a terminator, so id must have at least four
// characters.
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// The size field holds the data length without padding, while the chunk itself is always padded to
// an even length: 3 bytes of data give a size of 3 and 12 bytes in all.
Bytes MakeChunk(const char* id, const Bytes& data) {
  Bytes c;
  PutId(c, id);
  veld::AppendLE32(c, uint32_t(data.size()));
  c.insert(c.end(), data.begin(), data.end());
  if (data.size() & 1) c.push_back(0);
  return c;
}

// The size counts the four bytes of the type as well as the body, so an empty list has size 4 and
// takes 12 bytes. No padding is added; bodies made of finished chunks and lists are already even.
Bytes MakeList(const char* type, const Bytes& body) {
  Bytes c;
  PutId(c, "LIST");
  veld::AppendLE32(c, uint32_t(body.size() + 4));
  PutId(c, type);
  c.insert(c.end(), body.begin(), body.end());
  return c;
}

struct Layout {
  Bytes head;               // RIFF header through the 'movi' list's type
  Bytes movi;               // the frame chunks
  std::vector<uint32_t> at; // offset of each chunk header inside movi
};

// Builds the 'hdrl' list: the main header, then the video stream, then the sound streams. Video
// comes first because the stream order gives the number in chunk ids, and video chunks start with
// 00. A non-empty indx only reserves room for the super index, to be filled in later.
Bytes Headers(const Spec& s, size_t frames, const Bytes& indx) {
  Bytes avih;
  // Microseconds per frame, rounded down: scale 1 and rate 30 give 33333. The rate must not be
  // zero.
  veld::AppendLE32(avih, 1000000 * s.scale / s.rate);
  for (int i = 0; i < 3; ++i) veld::AppendLE32(avih, 0);
  veld::AppendLE32(avih, uint32_t(frames));
  for (int i = 0; i < 3; ++i) veld::AppendLE32(avih, 0);
  veld::AppendLE32(avih, uint32_t(s.width));
  veld::AppendLE32(avih, uint32_t(s.height < 0 ? -s.height : s.height));
  for (int i = 0; i < 4; ++i) veld::AppendLE32(avih, 0);

  Bytes strh;
  PutId(strh, "vids");
  PutId(strh, "    ");
  for (int i = 0; i < 3; ++i) veld::AppendLE32(strh, 0);
  veld::AppendLE32(strh, s.scale);
  veld::AppendLE32(strh, s.rate);
  veld::AppendLE32(strh, 0);
  veld::AppendLE32(strh, uint32_t(frames));
  veld::AppendLE32(strh, 0);
  veld::AppendLE32(strh, 0);
  veld::AppendLE32(strh, 0);
  veld::AppendLE16(strh, 0);
  veld::AppendLE16(strh, 0);
  veld::AppendLE16(strh, uint32_t(s.width));
  veld::AppendLE16(strh, uint32_t(s.height < 0 ? -s.height : s.height));

  Bytes strf;
  veld::AppendLE32(strf, 40);
  veld::AppendLE32(strf, uint32_t(s.width));
  // The sign of the height is kept here, since it tells top-down rows from bottom-up ones; the
  // other headers get the absolute value.
  veld::AppendLE32(strf, uint32_t(s.height));
  veld::AppendLE16(strf, 1);
  veld::AppendLE16(strf, s.bits);
  veld::AppendLE32(strf, s.compression);
  // The fourth of these five fields is the number of colours used. A palette entry takes 4 bytes,
  // so 1024 bytes of palette give 256.
  for (int i = 0; i < 5; ++i) veld::AppendLE32(strf, i == 3 ? uint32_t(s.palette.size() / 4) : 0);
  strf.insert(strf.end(), s.masks.begin(), s.masks.end());
  strf.insert(strf.end(), s.palette.begin(), s.palette.end());

  Bytes strl = MakeChunk("strh", strh);
  Bytes f = MakeChunk("strf", strf);
  strl.insert(strl.end(), f.begin(), f.end());
  if (!indx.empty()) {
    Bytes x = MakeChunk("indx", indx);
    strl.insert(strl.end(), x.begin(), x.end());
  }
  Bytes hdrl = MakeChunk("avih", avih);
  Bytes l = MakeList("strl", strl);
  hdrl.insert(hdrl.end(), l.begin(), l.end());
  for (int n = 0; s.sound && n < s.sound_streams; ++n) {
    Bytes ah;
    PutId(ah, "auds");
    veld::AppendLE32(ah, 0);
    for (int i = 0; i < 3; ++i) veld::AppendLE32(ah, 0);
    veld::AppendLE32(ah, 1);
    veld::AppendLE32(ah, 8000);
    veld::AppendLE32(ah, 0);
    veld::AppendLE32(ah, s.sound_length);
    veld::AppendLE32(ah, 0);
    veld::AppendLE32(ah, 0);
    veld::AppendLE32(ah, 2);
    for (int i = 0; i < 4; ++i) veld::AppendLE16(ah, 0);
    Bytes af;
    veld::AppendLE16(af, 1);
    veld::AppendLE16(af, 1);
    // 16-bit mono PCM at 8000 samples a second: 2 bytes a sample make the 16000 bytes a second
    // that follow.
    veld::AppendLE32(af, 8000);
    veld::AppendLE32(af, 16000);
    veld::AppendLE16(af, 2);
    veld::AppendLE16(af, 16);
    Bytes al = MakeChunk("strh", ah);
    Bytes aff = MakeChunk("strf", af);
    al.insert(al.end(), aff.begin(), aff.end());
    Bytes list = MakeList("strl", al);
    hdrl.insert(hdrl.end(), list.begin(), list.end());
  }
  return MakeList("hdrl", hdrl);
}

// Size of the OpenDML super index chunk body with one entry.
constexpr size_t kIndxBody = 24 + 16;

// Returns the head of the file. For OpenDML it also sets *tail and *tail_at, the absolute offset
// at which the tail must be placed, gap bytes after the head; otherwise both are left untouched,
// so callers set them to empty and 0 first.
Bytes BuildWithBase(const Spec& s, const std::vector<Chunk>& chunks, uint64_t gap, Bytes* tail,
                    uint64_t* tail_at) {
  size_t frames = 0;
  for (auto& c : chunks)
    if (c.id.substr(0, 2) == "00" && (c.id[2] == 'd')) ++frames;
  const bool odml = s.index == Index::kOpenDml;
  Bytes indx(odml ? kIndxBody : 0, 0);
  Bytes hdrl = Headers(s, frames, indx);

  // movi body
  Bytes movi;
  std::vector<uint32_t> at;
  std::vector<const Chunk*> order;
  for (auto& c : chunks) {
    Bytes one = MakeChunk(c.id.c_str(), c.data);
    if (s.rec_lists) one = MakeList("rec ", one);
    // Offsets count from the 'movi' type, so the first chunk is at 4. Inside a 'rec ' list the
    // chunk header sits 12 bytes further, at 16, and the index must point there rather than at the
    // list.
    at.push_back(uint32_t(4 + movi.size() + (s.rec_lists ? 12 : 0)));
    movi.insert(movi.end(), one.begin(), one.end());
    order.push_back(&c);
  }
  Bytes body;
  PutId(body, "AVI ");
  body.insert(body.end(), hdrl.begin(), hdrl.end());
  if (s.junk) {
    Bytes j = MakeChunk("JUNK", Bytes(13, 0));
    body.insert(body.end(), j.begin(), j.end());
    Bytes info = MakeList("INFO", MakeChunk("ISFT", Bytes{'t', 'e', 's', 't', 0}));
    body.insert(body.end(), info.begin(), info.end());
  }
  // The 8 is for "RIFF" and its size, which are put in front of body only at the end.
  const size_t movi_list_at = 8 + body.size();  // offset of "LIST" of movi in the file
  if (!odml) {
    Bytes m = MakeList("movi", movi);
    body.insert(body.end(), m.begin(), m.end());
    if (s.index == Index::kIdx1 || s.index == Index::kIdx1Absolute) {
      Bytes idx;
      for (size_t i = 0; i < order.size(); ++i) {
        PutId(idx, order[i]->id.c_str());
        veld::AppendLE32(idx, 0x10);
        const uint32_t rel = at[i];
        // An absolute entry adds the position of the 'movi' type, 8 bytes into the list. With the
        // list at 300, the first chunk is at 300 + 8 + 4 = 312.
        veld::AppendLE32(idx, s.index == Index::kIdx1 ? rel : uint32_t(movi_list_at + 8 + rel));
        veld::AppendLE32(idx, uint32_t(order[i]->data.size()));
      }
      Bytes ix = MakeChunk("idx1", idx);
      body.insert(body.end(), ix.begin(), ix.end());
    }
    Bytes out;
    PutId(out, "RIFF");
    veld::AppendLE32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  // OpenDML: an empty 'movi' list here; the frames and their standard index follow after
  // the gap, in the file's tail, pointed at by the super index.
  Bytes m = MakeList("movi", Bytes{});
  body.insert(body.end(), m.begin(), m.end());
  Bytes out;
  PutId(out, "RIFF");
  // Counts the head alone; the gap and the tail lie outside this RIFF size.
  veld::AppendLE32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  const uint64_t base = out.size() + gap;
  // Tail: the frame chunks, then the ix00 chunk.
  Bytes data;
  std::vector<uint32_t> offs, sizes;
  for (auto& c : chunks) {
    // The tail carries video frames only, so sound chunks and palette changes are left out of this
    // layout.
    if (c.id.substr(0, 2) != "00" || c.id[2] != 'd') continue;
    Bytes one = MakeChunk(c.id.c_str(), c.data);
    // Standard index offsets point at the data, past the 8-byte chunk header, and count from base.
    // A first frame of 5 bytes is at 8 and fills 14 bytes with its padding, which puts the second
    // at 22.
    offs.push_back(uint32_t(data.size() + 8));
    sizes.push_back(uint32_t(c.data.size()));
    data.insert(data.end(), one.begin(), one.end());
  }
  Bytes std_index;
  veld::AppendLE16(std_index, 2);
  std_index.push_back(0);
  std_index.push_back(1);
  veld::AppendLE32(std_index, uint32_t(offs.size()));
  PutId(std_index, "00dc");
  // The 64-bit base lets the entries stay 32 bits wide even when the gap pushes the frames beyond
  // 4 GB.
  veld::AppendLE64(std_index, base);
  veld::AppendLE32(std_index, 0);
  for (size_t i = 0; i < offs.size(); ++i) {
    veld::AppendLE32(std_index, offs[i]);
    veld::AppendLE32(std_index, sizes[i]);
  }
  const uint64_t ix_at = base + data.size();
  Bytes ixc = MakeChunk("ix00", std_index);
  data.insert(data.end(), ixc.begin(), ixc.end());
  // Fill in the super index inside the headers.
  Bytes sup;
  // The fields add up to 24 bytes plus one 16-byte entry, the same 40 bytes reserved as kIndxBody,
  // so copying them in moves nothing and the sizes and offsets already written stay right.
  veld::AppendLE16(sup, 4);
  sup.push_back(0);
  sup.push_back(0);
  veld::AppendLE32(sup, 1);
  PutId(sup, "00dc");
  for (int i = 0; i < 3; ++i) veld::AppendLE32(sup, 0);
  veld::AppendLE64(sup, ix_at);
  veld::AppendLE32(sup, uint32_t(ixc.size()));
  veld::AppendLE32(sup, uint32_t(offs.size()));
  const uint8_t* marker = reinterpret_cast<const uint8_t*>("indx");
  for (size_t i = 0; i + 4 < out.size(); ++i)
    if (std::memcmp(&out[i], marker, 4) == 0) {
      // Skips the chunk's id and size and overwrites only its zeroed body. The first match is
      // used, so nothing written earlier in the headers may contain these four letters.
      std::memcpy(&out[i + 8], sup.data(), sup.size());
      break;
    }
  *tail = data;
  *tail_at = base;
  return out;
}

}  // namespace

// Passes a gap of 0, so opendml_gap has no effect here and the tail can simply be appended: its
// offset equals the size of the head.
Bytes Build(const Spec& spec, const std::vector<Chunk>& chunks) {
  Bytes tail;
  uint64_t tail_at = 0;
  Bytes out = BuildWithBase(spec, chunks, 0, &tail, &tail_at);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Unlike the in-memory form, this honours opendml_gap by writing the tail at its own offset. The
// range in between is never written and reads back as zeros, so a huge file need not be built in
// memory. Returns false if the file cannot be opened or a write comes up short; a partial file is
// then left behind.
bool WriteFile(const std::string& path, const Spec& spec, const std::vector<Chunk>& chunks) {
  Bytes tail;
  uint64_t tail_at = 0;
  Bytes head = BuildWithBase(spec, chunks, spec.index == Index::kOpenDml ? spec.opendml_gap : 0, &tail, &tail_at);
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  bool ok = ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size());
  if (!tail.empty()) ok = ok && ::pwrite(fd, tail.data(), tail.size(), off_t(tail_at)) == ssize_t(tail.size());
  ::close(fd);
  return ok;
}

}  // namespace testavi
