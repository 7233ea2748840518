// Opening the movie a veldtool command works on: a Veld file, or a self-playing copy of the
// player (the program with a movie appended, whose settings block begins with the movie's
// offset, as veldbind makes them).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "veld/format/veld_movie.h"

namespace veldtool {

class ToolMovie {
 public:
  ToolMovie() = default;
  ToolMovie(const ToolMovie&) = delete;
  ToolMovie& operator=(const ToolMovie&) = delete;
  ~ToolMovie() { Close(); }

  // Opens `path` with the library's open flags. False with error() set ("PATH: reason").
  bool Open(const std::string& path, uint32_t flags);
  void Close();

  VeldMovie* movie() const { return movie_; }
  // Where the movie begins inside the file: 0 for a movie file, the offset of the appended
  // movie in a self-playing copy.
  uint64_t offset() const { return offset_; }
  const std::string& error() const { return error_; }

 private:
  VeldMovie* movie_ = nullptr;
  int fd_ = -1;
  uint64_t offset_ = 0;
  std::string error_;
};

// True for a movie whose frames carry sound only (no video data after the sound packets,
// as `veldtool audio --encode` makes them). Loads frame 1.
bool HoldsSoundOnly(VeldMovie* movie);

// "the file ends at frame N of M" for a movie whose file was cut short; empty otherwise.
std::string MissingFramesText(const VeldMovie* movie);

// The frames a command works through: the first `limit`, all of them when `limit` is
// negative or beyond the movie.
uint32_t FramesToWork(const VeldMovie* movie, long limit);

// Why --alpha cannot be given for the movie read from `file` (it has no alpha plane); empty
// when it can, or was not asked for.
std::string AlphaProblem(const VeldMovie* movie, const char* file, bool alpha);

// Opens the raw output PATH ("-": standard output) of a command reading `input`, replacing an
// existing file only with `force` or after a yes. Null with *problem set when it may not or
// cannot be written.
FILE* OpenRawOutput(const char* path, const char* input, bool force, std::string* problem);

}  // namespace veldtool
