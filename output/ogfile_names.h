// The graphics output's choices made from the output name: the output kind, and for image
// sequences the numbered names of the pictures.
#pragma once
#include <cstdint>
#include <string>

namespace veld::output {

// The output kind (OGFILE_KIND_*) for a name, or -1 when the name's extension (or the
// input's depth) gives none. `eight_bit`: the frames come as 8-bit indexes.
int32_t OutputKindForName(const char* name, bool eight_bit);

// Numbered names: the name without its extension, the frame number zero-padded to the
// digits the frame count needs (none for one frame), the extension.
struct ImageNames {
  std::string base, extension;
  int digits = 0;  // 0: no number
  std::string pattern;  // base, "%0Ni" and the extension, as shown to people
  std::string Name(int32_t frame) const;
};
ImageNames MakeImageNames(const char* name, int32_t frame_count);

// Name and extension only (the folder left out).
std::string LeafName(const std::string& path);
// A name beside `path` for writing it before it is complete.
std::string PartName(const std::string& path);

}  // namespace veld::output
