/*
 * Picks the output format from a name's extension and builds the numbered picture names of an
 * image sequence. MakeImageNames splits the name once, and ImageNames::Name then joins the parts
 * for a given frame. The path helpers at the end only work on strings and touch no file.
 */
#include "output/ogfile_names.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "include/tovutil.h"

namespace veld::output {
namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative values, so bytes above 127 go through unsigned char first.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string ExtensionOf(const char* name) {
  const char* dot = HasExtension(name);
  return dot ? std::string(dot) : std::string();
}

}  // namespace

int32_t OutputKindForName(const char* name, bool eight_bit) {
  if (!name) return -1;
  const std::string ext = Upper(ExtensionOf(name));
  // A name without an extension counts as FLIC, but only for 8-bit input; otherwise it falls
  // through to -1.
  if (eight_bit && (ext.empty() || ext == ".FLC")) return OGFILE_KIND_FLIC;
  if (ext == ".AVI") return OGFILE_KIND_AVI;
  if (ext == ".BMP") return OGFILE_KIND_BMP;
  if (ext == ".JPG" || ext == ".JPEG") return OGFILE_KIND_JPEG;
  if (ext == ".PNG") return OGFILE_KIND_PNG;
  if (ext == ".TGA") return OGFILE_KIND_TGA;
  if (ext == ".TIF" || ext == ".TIFF") return OGFILE_KIND_TIFF;
  if (eight_bit && ext == ".PCX") return OGFILE_KIND_PCX;
  if (eight_bit && ext == ".GIF") return OGFILE_KIND_GIF;
  return -1;
}

std::string ImageNames::Name(int32_t frame) const {
  if (digits == 0) return base + extension;
  char number[16];
  // The width is a minimum: frame 7 with 3 digits gives "007", while a longer number prints in
  // full.
  std::snprintf(number, sizeof number, "%0*d", digits, frame < 0 ? 0 : frame);
  return base + number + extension;
}

ImageNames MakeImageNames(const char* name, int32_t frame_count) {
  ImageNames n;
  const std::string full = name ? name : "";
  n.extension = ExtensionOf(full.c_str());
  // The extension is the name's last one, so cutting it keeps an earlier one of the same
  // letters ("x.BMP.bmp" numbers as "x.BMP000.bmp").
  n.base = full.substr(0, full.size() - n.extension.size());
  // 250 frames of "clip.png" get 3 digits and the pattern "clip%03i.png".
  n.digits = frame_count >= 10000 ? 5 : frame_count >= 1000 ? 4 : frame_count >= 100 ? 3 : frame_count >= 10 ? 2
             : frame_count >= 2 ? 1 : 0;
  n.pattern = n.base + (n.digits ? "%0" + std::to_string(n.digits) + "i" : std::string()) + n.extension;
  return n;
}

std::string LeafName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Process 1234 writes "a.wav" as "a.wav.part1234", in the same folder.
std::string PartName(const std::string& path) { return path + ".part" + std::to_string(::getpid()); }

}  // namespace veld::output
