/*
 * Finds a byte offset written as text inside a program file, as the digits after a colon. One
 * route walks the PE headers and resource tree to a string table block, the other scans the raw
 * bytes for a marker and takes the text behind it. Both end in OffsetIn, and the caller's offset
 * is written only when true is returned.
 */
#include "input/program_movie.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "player/settings_block.h"

namespace input {
namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
// overflow int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

constexpr uint32_t kStringTable = 6;
constexpr uint32_t kMaxBlock = 64 * 1024;

// Takes the first colon directly followed by a digit, so "a: b:120" gives 120. Once the value
// reaches 2^48 further digits are passed over without being added, which rules out overflow.
bool OffsetIn(const uint16_t* chars, size_t count, uint64_t* offset) {
  for (size_t i = 0; i + 1 < count; ++i) {
    if (chars[i] != ':' || chars[i + 1] < '0' || chars[i + 1] > '9') continue;
    uint64_t v = 0;
    for (size_t k = i + 1; k < count && chars[k] >= '0' && chars[k] <= '9'; ++k)
      if (v < (uint64_t{1} << 48)) v = v * 10 + (chars[k] - '0');
    *offset = v;
    return true;
  }
  return false;
}

// size is the extent in memory, file_size the bytes stored in the file; the two may differ.
struct Section {
  uint32_t rva, size, file_offset, file_size;
};

}  // namespace

bool SettingsOffset(const char* text, size_t length, uint64_t* offset) {
  std::vector<uint16_t> wide(text, text + length);
  // Where char is signed, byte 0xE9 was widened to 0xFFE9; this brings it back to 0xE9.
  for (auto& c : wide) c = uint8_t(c);
  return OffsetIn(wide.data(), wide.size(), offset);
}

bool PeStringTableOffset(ByteSource* src, uint64_t* offset) {
  uint8_t dos[64];
  if (!src->ReadExact(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
  const uint32_t pe = Le32(dos + 60);
  uint8_t coff[24];
  if (!src->ReadExact(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
  // The buffer starts with the four-byte signature, so the header's fields lie 4 further on than
  // in the COFF header itself.
  const uint32_t sections = Le16(coff + 6);
  const uint32_t optional_size = Le16(coff + 20);
  if (optional_size < 2 || optional_size > 4096 || sections > 96) return false;
  std::vector<uint8_t> opt(optional_size);
  if (!src->ReadExact(uint64_t(pe) + 24, opt.data(), opt.size())) return false;
  const uint16_t magic = Le16(opt.data());
  // The data directories start at 112 in a 64-bit image and at 96 in a 32-bit one. The resource
  // directory is the third, hence the 16 bytes added below.
  const size_t dirs_at = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
  if (!dirs_at || opt.size() < dirs_at + 3 * 8) return false;
  const uint32_t resource_rva = Le32(opt.data() + dirs_at + 16);
  if (!resource_rva) return false;

  std::vector<Section> table;
  const uint64_t table_at = uint64_t(pe) + 24 + optional_size;
  for (uint32_t i = 0; i < sections; ++i) {
    uint8_t s[40];
    if (!src->ReadExact(table_at + i * 40ull, s, sizeof s)) return false;
    table.push_back(Section{Le32(s + 12), Le32(s + 8), Le32(s + 20), Le32(s + 16)});
  }
  // File offset of an address inside the image, checked to lie within its section's data.
  auto file_of = [&](uint32_t rva, uint32_t length, uint64_t* at) {
    for (const Section& s : table) {
      const uint64_t span = std::max(s.size, s.file_size);
      // The sums are made in 64 bits so that they cannot wrap. With rva 0x3000 and file offset
      // 0x1200, address 0x3010 maps to 0x1210.
      if (rva >= s.rva && uint64_t(rva) - s.rva + length <= span && uint64_t(rva) - s.rva + length <= s.file_size) {
        *at = uint64_t(s.file_offset) + (rva - s.rva);
        return true;
      }
    }
    return false;
  };
  uint64_t root;
  if (!file_of(resource_rva, 16, &root)) return false;
  const uint64_t base = root;  // directory offsets count from the resource section's root

  // Finds an entry of a resource directory by numeric id (or, with id 0, the first entry).
  auto find = [&](uint64_t dir, uint32_t id, uint32_t* target) {
    uint8_t head[16];
    if (!src->ReadExact(dir, head, sizeof head)) return false;
    // Named and numbered entries are counted separately but stored in one run.
    const uint32_t count = uint32_t(Le16(head + 12)) + Le16(head + 14);
    for (uint32_t i = 0; i < count && i < 4096; ++i) {
      uint8_t e[8];
      if (!src->ReadExact(dir + 16 + i * 8ull, e, sizeof e)) return false;
      const uint32_t name = Le32(e);
      if (id == 0 || (!(name & 0x80000000u) && name == id)) {
        *target = Le32(e + 4);
        return true;
      }
    }
    return false;
  };
  uint32_t types, names, lang;
  // The top bit of a target marks a subdirectory: it must be set at the type and name levels and
  // clear at the language level, which leads to the data entry.
  if (!find(base, kStringTable, &types) || !(types & 0x80000000u)) return false;
  const uint64_t type_dir = base + (types & 0x7FFFFFFFu);
  if (!find(type_dir, 2, &names) && !find(type_dir, 1, &names)) return false;
  if (!(names & 0x80000000u)) return false;
  if (!find(base + (names & 0x7FFFFFFFu), 0, &lang) || (lang & 0x80000000u)) return false;
  uint8_t data_entry[16];
  if (!src->ReadExact(base + lang, data_entry, sizeof data_entry)) return false;
  // Unlike the directory offsets, this is an image address and has to go through file_of.
  const uint32_t data_rva = Le32(data_entry), data_size = std::min(Le32(data_entry + 4), kMaxBlock);
  uint64_t data_at;
  if (!file_of(data_rva, data_size, &data_at)) return false;
  std::vector<uint8_t> block(data_size);
  if (!src->ReadExact(data_at, block.data(), block.size())) return false;
  std::vector<uint16_t> chars(block.size() / 2);
  for (size_t i = 0; i < chars.size(); ++i) chars[i] = Le16(&block[i * 2]);
  return OffsetIn(chars.data(), chars.size(), offset);
}

bool PlayerSettingsOffset(ByteSource* src, uint64_t* offset) {
  // The marker is searched in chunks that overlap by its length less one byte.
  const char* marker = VELD_SETTINGS_MARKER;
  const size_t len = veldplay::kSettingsMarkerLength;
  constexpr size_t kChunk = 1 << 16;
  std::vector<char> buf(kChunk + len);
  uint64_t pos = 0;
  const uint64_t size = src->Size();
  while (pos < size) {
    const size_t got = src->ReadAt(pos, buf.data(), buf.size());
    // Too few bytes are left to hold the marker.
    if (got < len) return false;
    for (size_t i = 0; i + len <= got; ++i) {
      if (buf[i] != marker[0] || std::memcmp(buf.data() + i, marker, len) != 0) continue;
      std::vector<char> block(veldplay::kSettingsBlockChars);
      block.resize(src->ReadAt(pos + i + len, block.data(), block.size()));
      size_t end = 0;
      while (end < block.size() && block[end] != '~' && block[end] != 0) ++end;
      // The first marker found decides, even when its text holds no offset.
      return SettingsOffset(block.data(), end, offset);
    }
    // Goes on at the first untested position: with 100 bytes read and a marker of 10, starts 0 to
    // 90 were tried and the next is 91.
    pos += got - len + 1;
  }
  return false;
}

}  // namespace input
