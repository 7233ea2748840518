#include "tools/veldtool/movie_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "player/movie_list.h"
#include "player/settings_block.h"
#include "tools/common/tool_common.h"
#include "veld/format/frame_payload.h"

namespace veldtool {
namespace {

// The offset of the movie appended to a self-playing copy, from the copy's settings block;
// false when the file is no such copy.
bool AppendedMovieOffset(const std::string& path, uint64_t* offset) {
  std::string text = veldplay::ReadSettingsBlock(path, VELD_SETTINGS_MARKER, veldplay::kSettingsMarkerLength);
  text = text.substr(0, text.find('~'));
  const std::string first = veldplay::TakeNextMovie(&text);
  if (first.size() < 2 || first[0] != ':') return false;
  const veldplay::MovieSource src = veldplay::ResolveMovieName(first);
  if (src.kind != veldplay::MovieSourceKind::kOwnFile || src.offset == 0) return false;
  *offset = src.offset;
  return true;
}

}  // namespace

bool ToolMovie::Open(const std::string& path, uint32_t flags) {
  Close();
  // A directory opens and then reads as "Not a Veld file."; say what it is instead.
  const std::string problem = tools::CheckInputFile(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error_ = problem;
    return false;
  }
  movie_ = VeldOpen(path.c_str(), flags);
  if (movie_) return true;
  // The library's text, with the system's reason when the file cannot be read at all.
  error_ = path + ": " + VeldLastError();
  if (!problem.empty()) {
    error_ += " (" + problem.substr(path.size() + 2) + ")";
    return false;
  }
  uint64_t at = 0;
  if (!AppendedMovieOffset(path, &at)) return false;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) {
    Close();
    return false;
  }
  movie_ = VeldOpen(VELD_FD_SOURCE(fd_), flags | VELD_OPEN_FROM_HANDLE);
  if (!movie_) {
    error_ = path + ": the movie appended at offset " + std::to_string(at) + ": " + VeldLastError();
    Close();
    return false;
  }
  offset_ = at;
  error_.clear();
  return true;
}

void ToolMovie::Close() {
  if (movie_) VeldClose(movie_);
  movie_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  offset_ = 0;
}

bool HoldsSoundOnly(VeldMovie* m) {
  if (!m || m->FramesPresent == 0) return false;
  VeldLoadFrameData(m, 1);
  if (m->ReadFailed) return false;
  const uint8_t* cursor = m->FrameData;
  const uint8_t* end = cursor + m->FrameBytes;
  for (uint32_t t = 0; t < m->TrackCount; ++t) {
    VeldSoundPacket packet{};
    if (!VeldFrameNextPacket(&cursor, end, &packet)) return false;
  }
  // Any picture has at least a length word; less than that is padding.
  return end - cursor < 4;
}

uint32_t FramesToWork(const VeldMovie* m, long limit) {
  return limit < 0 || static_cast<uint64_t>(limit) > m->FrameCount ? m->FrameCount : static_cast<uint32_t>(limit);
}

std::string AlphaProblem(const VeldMovie* m, const char* file, bool alpha) {
  if (!alpha || (m->HeaderFlags & VELD_HEADER_ALPHA)) return std::string();
  return std::string(file) + ": the movie has no alpha plane (leave out --alpha)";
}

FILE* OpenRawOutput(const char* path, const char* input, bool force, std::string* problem) {
  if (!std::strcmp(path, "-")) return stdout;
  *problem = tools::CheckOutputFile(path, {input}, force);
  if (!problem->empty()) return nullptr;
  FILE* out = std::fopen(path, "wb");
  if (!out) *problem = std::string("cannot write ") + path + ": " + std::strerror(errno);
  return out;
}

std::string MissingFramesText(const VeldMovie* m) {
  if (!m || m->FramesPresent >= m->FrameCount) return std::string();
  return "the file ends at frame " + std::to_string(m->FramesPresent) + " of " + std::to_string(m->FrameCount);
}

}  // namespace veldtool
