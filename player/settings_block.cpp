/*
 * Finds a byte marker in a file, and reads or builds the fixed-size text block that follows it.
 * Reading looks for the first marker, then reopens the file and seeks just past it; building only
 * pads text in memory and touches no file. Both sides rely on '~' as the end of the text, so the
 * builder refuses text that holds one and leaves room for at least one.
 */
#include "player/settings_block.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace veldplay {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

std::vector<uint64_t> FindMarker(const std::string& path, const char* marker, size_t marker_len,
                                 size_t limit) {
  std::vector<uint64_t> found;
  File f(std::fopen(path.c_str(), "rb"));
  if (!f || marker_len == 0) return found;
  constexpr size_t kChunk = 1 << 16;
  std::vector<char> buf(kChunk + marker_len);
  size_t carry = 0;     // bytes kept from the previous chunk
  uint64_t base = 0;    // file offset of buf[0]
  for (;;) {
    const size_t got = std::fread(buf.data() + carry, 1, kChunk, f.get());
    const size_t have = carry + got;
    if (have >= marker_len) {
      for (size_t i = 0; i + marker_len <= have; ++i) {
        if (buf[i] == marker[0] && std::memcmp(buf.data() + i, marker, marker_len) == 0) {
          found.push_back(base + i);
          if (found.size() >= limit) return found;
        }
      }
    }
    if (got == 0) break;
    // The last marker_len - 1 bytes are carried over, so a marker split across two reads is found
    // but a whole one is not counted twice. A 25-byte marker carries 24 bytes.
    const size_t keep = have >= marker_len ? marker_len - 1 : have;
    std::memmove(buf.data(), buf.data() + have - keep, keep);
    base += have - keep;
    carry = keep;
  }
  return found;
}

std::string ReadSettingsBlock(const std::string& path, const char* marker, size_t marker_len) {
  const std::vector<uint64_t> at = FindMarker(path, marker, marker_len, 1);
  if (at.empty()) return std::string();
  File f(std::fopen(path.c_str(), "rb"));
  if (!f || std::fseek(f.get(), static_cast<long>(at[0] + marker_len), SEEK_SET) != 0) return std::string();
  std::string block(kSettingsBlockChars, '\0');
  // A file that ends early gives a shorter block, not one filled up with NULs.
  block.resize(std::fread(block.data(), 1, block.size(), f.get()));
  return block;
}

bool MakeSettingsBlock(const std::string& text, std::string* block) {
  if (text.size() >= kSettingsBlockChars || text.find('~') != std::string::npos) return false;
  *block = text + std::string(kSettingsBlockChars - text.size(), '~');
  return true;
}

}  // namespace veldplay
