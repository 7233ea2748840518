/*
 * Holds the steps that the conversions share: messages, opening pictures, choosing the sound, and
 * checking and publishing the output. Messages go through one progress pointer, which also carries
 * a cancel back into the library by way of the Message callback.
 */
#include "tools/tovconv/convert.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/common/tool_common.h"

namespace tovconv {
namespace {

// Not owned. Whoever sets it must reset it to null before the object goes away.
Progress* g_progress = nullptr;

}  // namespace

void SetProgress(Progress* progress) { g_progress = progress; }

void Say(const std::string& text) {
  if (g_progress) g_progress->Note("tovconv: " + text);
  else std::fprintf(stderr, "tovconv: %s\n", text.c_str());
}

int32_t Message(const char* text, int32_t kind) {
  if (kind == TOV_MSG_ERROR && text) Say(text);
  else if (kind == TOV_MSG_WARNING && text) Say(std::string("warning: ") + text);
  // A null text is not printed but still gets the cancel answer. Errors are answered with 0.
  return (kind == TOV_MSG_STATUS || kind == TOV_MSG_WARNING) && g_progress && g_progress->Cancelled() ? 1 : 0;
}

GFile* OpenPictures(const Options& o, bool eight) {
  PictureArgs p = o.picture;
  p.flags &= ~GFILE_PIXEL_FORMAT_MASK;
  // An 8-bit format chosen by the user is kept, and format 1 is used when there is none. Without
  // `eight` the format bits stay cleared.
  if (eight) p.flags |= (o.picture.flags & GFILE_PIXEL_FORMAT_MASK) ? (o.picture.flags & GFILE_PIXEL_FORMAT_MASK) : 1;
  return GFileOpen(o.input.c_str(), p.flags, p.input_rate_num, p.input_rate_den, p.output_rate_num, p.output_rate_den,
                   p.width_code, p.height_code, p.window_x, p.window_y, p.window_width, p.window_height, p.first_frame,
                   p.last_frame, p.palette_interval, p.palette_first, p.palette_size, p.palette_kept, p.palette_mode,
                   p.filter_mode, p.palette_file, nullptr, Message);
}

bool GetFrame(GFile* g, const Options& o) {
  const PictureArgs& p = o.picture;
  return GFileGet(g, p.median, p.softening, p.levels, p.brightness, p.gamma, p.black_threshold) != 0;
}

std::string SoundSource(const Options& o, bool input_has_sound) {
  if (o.no_sound) return "";
  if (!o.sound.empty()) return o.sound;
  return input_has_sound ? o.input : "";
}

bool OutputAllowed(const Options& o, const std::string& output) {
  // The sound file counts as an input too, so it cannot be overwritten.
  std::vector<std::string> inputs{o.input};
  if (!o.sound.empty()) inputs.push_back(o.sound);
  const std::string problem = tools::CheckOutputFile(output, inputs, o.force);
  if (problem.empty()) return true;
  Say(problem);
  return false;
}

bool Publish(const std::string& part, const std::string& target) {
  std::error_code ec;
  // Renaming works only within one file system, so the part must lie beside its target.
  std::filesystem::rename(part, target, ec);
  if (ec) std::remove(part.c_str());
  return !ec;
}

uint64_t FileBytes(const std::string& path) {
  struct stat st;
  // 0 also stands for a file that cannot be looked up.
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

void Summary(const Options& o, const std::string& what, uint64_t frames, double seconds) {
  if (o.quiet) return;
  char b[400];
  // A time of zero would divide by zero, so the rate is then shown as 0.0.
  std::snprintf(b, sizeof b, "%s: %s, %.1f frames a second", o.output.c_str(), what.c_str(),
                seconds > 0 ? double(frames) / seconds : 0.0);
  Say(b);
}

}  // namespace tovconv
