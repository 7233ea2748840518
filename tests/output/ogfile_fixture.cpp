/*
 * Reads an output file back through the library's own graphics and sound inputs, into plain RGB
 * rows and sound bytes that tests can compare directly. Both readers pass Record as the message
 * callback, which collects texts in one process-wide list.
 */
#include "tests/output/ogfile_fixture.h"

namespace ogtest {

std::vector<std::string>& Messages() {
  static std::vector<std::string> m;
  return m;
}

int32_t Record(const char* text, int32_t kind) {
  // A null text is kept as an empty one, so kind 2 gives "2:".
  Messages().push_back(std::to_string(kind) + ":" + (text ? text : ""));
  return 0;
}

std::vector<Bytes> ReadFrames(const std::string& name, int* width, int* height) {
  std::vector<Bytes> frames;
  GFile* g = GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65536, 0, 256, 0, 0, 0, "", nullptr, Record);
  if (!g) return frames;
  if (width) *width = g->window_width;
  if (height) *height = g->window_height;
  for (int32_t k = 0; k < g->output_frame_count; ++k) {
    // A failed read ends the loop, and the caller gets the frames so far.
    if (!GFileGet(g, 0, 0, 0, 100, 1.0f, 0)) break;
    Bytes rgb;
    for (int y = 0; y < g->window_height; ++y)
      for (int x = 0; x < g->window_width; ++x) {
        const uint8_t* p = g->frame_buffer + size_t(y) * g->frame_pitch + size_t(x) * 4;
        // The buffer holds blue first, so the order is reversed here.
        rgb.push_back(p[2]);
        rgb.push_back(p[1]);
        rgb.push_back(p[0]);
      }
    frames.push_back(std::move(rgb));
  }
  GFileClose(g);
  return frames;
}

Bytes ReadSound(const std::string& name, int32_t* rate, int32_t* bits, int32_t* channels) {
  Bytes all;
  SFile* s = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Record);
  if (!s) return all;
  if (rate) *rate = s->output_rate;
  if (bits) *bits = s->output_bits;
  if (channels) *channels = s->output_channels;
  Bytes chunk(8192);
  // The bound stops an input that never reports its end.
  for (int guard = 0; guard < 100000; ++guard) {
    const int32_t n = SFileGet(s, chunk.data(), int32_t(chunk.size()));
    if (n <= 0) break;
    all.insert(all.end(), chunk.begin(), chunk.begin() + n);
  }
  SFileClose(s);
  return all;
}

}  // namespace ogtest
