// The graphics output: frames (32-bit or 8-bit with a palette) and PCM sound into an AVI
// file, a numbered sequence of still images or a Flic, chosen by the output name.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "include/tovutil_flic.h"
#include "input/image/picture_save.h"
#include "output/avi_writer.h"
#include "output/ogfile_discard.h"
#include "output/ogfile_names.h"
#include "platform/profile.h"
#include "util/endian.h"

namespace {

using veld::output::AviWriter;

constexpr const char* kSection = "TOV Video Tools";

// The C++ side of an OGFile, which itself is raw memory cleared with memset. The avi and image
// members of OGFile point into this object, so it must outlive their last use.
struct OutputState {
  std::string target;  // AVI and Flic: the file being made
  std::string part;    // ... and the name it is written under until complete
  veld::output::ImageNames names;
  input::PictureFormat format = input::PictureFormat::kBmp;
  input::SaveOptions save;
  input::Picture picture;
  AviWriter avi;
  bool mjpeg = false;
  std::vector<uint8_t> rgb;        // Motion-JPEG: the frame as R, G, B rows
  std::vector<uint8_t> flic_rows;  // Flic: the frame at the writer's width
  int32_t flic_width = 0;
  uint32_t block = 0, bytes_per_second = 0;
  bool sound_created = false;
};

OutputState* State(OGFile* f) { return static_cast<OutputState*>(f->state); }

void Say(OGFile* f, int32_t kind, const char* text) {
  if (f->message) f->message(text, kind);
}

void Remove(const std::string& path) {
  if (!path.empty()) std::remove(path.c_str());
}

// Moves a completed file to its name; false (and the part removed) when that fails.
bool Publish(const std::string& part, const std::string& target) {
  std::error_code ec;
  // Renaming replaces an earlier file of that name; up to this point the old one is untouched.
  std::filesystem::rename(part, target, ec);
  if (ec) Remove(part);
  return !ec;
}

uint64_t FileBytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

void Free(OGFile* f) {
  delete State(f);
  std::memset(f, 0, sizeof *f);
  utilfree(f);
}

// The source pixel of row y, column x as blue, green, red.
inline const uint8_t* Pixel32(const uint8_t* src, int32_t row_bytes, int32_t x, int32_t y) {
  return src + size_t(y) * size_t(row_bytes) + size_t(x) * 4;
}

bool CreateAvi(OGFile* f, OutputState* s, uint32_t flags) {
  uint32_t codec = flags & (OGFILE_CODEC_DIB | OGFILE_CODEC_MJPEG);
  // Without a codec flag the profile decides; a name other than the four spellings of MJPEG means
  // uncompressed frames.
  if (!codec) {
    const std::string named = veld::platform::ProfileGetString(kSection, "AVICompressor", "dib");
    codec = (named == "mjpeg" || named == "MJPEG" || named == "mjpg" || named == "MJPG") ? OGFILE_CODEC_MJPEG
                                                                                          : OGFILE_CODEC_DIB;
  }
  s->mjpeg = codec == OGFILE_CODEC_MJPEG;
  // Set before the spec and the row size are worked out, as both use it: Motion-JPEG frames are
  // 24-bit even from 8-bit input.
  if (s->mjpeg) f->output_bits = 24;
  veld::output::AviVideoSpec spec;
  spec.width = f->width;
  spec.height = f->height;
  spec.bits = uint16_t(f->output_bits);
  spec.mjpeg = s->mjpeg;
  spec.rate = uint32_t(f->rate);
  spec.scale = uint32_t(f->scale);
  s->part = veld::output::PartName(s->target);
  if (!s->avi.Create(s->part, spec)) {
    Remove(s->part);
    return false;
  }
  f->compressor_chosen = 1;
  f->avi = &s->avi;
  // The frame buffer: the bitmap header, the colour table of 8-bit frames, the bottom-up
  // image (Motion-JPEG frames are coded from top-down R, G, B rows instead).
  const int32_t bits = f->output_bits;
  // Rows are padded to a multiple of four bytes: five 8-bit pixels take 8 bytes and five 24-bit
  // pixels take 16.
  const uint32_t row = ((uint32_t(bits) * uint32_t(f->width) + 31) / 32) * 4;
  const size_t table = bits == 8 ? 1024 : 0;
  const size_t image = s->mjpeg ? 0 : size_t(row) * size_t(f->height);
  uint8_t* frame = static_cast<uint8_t*>(utilmalloc(40 + table + image + 1));
  if (!frame) {
    Remove(s->part);
    return false;
  }
  std::memset(frame, 0, 40 + table + image + 1);
  const uint32_t header[10] = {40, uint32_t(f->width), uint32_t(f->height), 1u | (uint32_t(bits) << 16),
                               0, uint32_t(image), 0, 0, bits == 8 ? 256u : 0u, 0};
  for (int i = 0; i < 10; ++i) veld::StoreLE32(frame + i * 4, header[i]);
  f->avi_frame = frame;
  f->avi_row_step = -int32_t(row);
  if (s->mjpeg) s->rgb.resize(size_t(f->width) * size_t(f->height) * 3);
  return true;
}

void PutAvi(OGFile* f, OutputState* s, const uint8_t* src, const uint8_t* palette) {
  const bool eight = f->input_kind == 0;
  const int32_t row_bytes = f->source_row_length * (eight ? 1 : 4);
  const size_t table = f->output_bits == 8 ? 1024 : 0;
  uint32_t written = 0;
  if (s->mjpeg) {
    for (int32_t y = 0; y < f->height; ++y) {
      uint8_t* out = &s->rgb[size_t(y) * size_t(f->width) * 3];
      for (int32_t x = 0; x < f->width; ++x, out += 3) {
        if (eight) {
          const uint8_t* c = palette + size_t(src[size_t(y) * size_t(row_bytes) + size_t(x)]) * 3;
          out[0] = c[0], out[1] = c[1], out[2] = c[2];
        } else {
          const uint8_t* p = Pixel32(src, row_bytes, x, y);
          out[0] = p[2], out[1] = p[1], out[2] = p[0];
        }
      }
    }
    std::vector<uint8_t> jpeg;
    // A frame that cannot be coded leaves written at 0, so the test below reports it just like a
    // failed write.
    if (input::JpegCodeRgb(s->rgb.data(), f->width, f->height, f->jpeg_quality, &jpeg))
      written = s->avi.PutFrame(jpeg.data(), jpeg.size(), nullptr);
  } else {
    uint8_t* image = f->avi_frame + 40 + table;
    const size_t row = size_t(-f->avi_row_step);
    const auto* pal = reinterpret_cast<const uint8_t(*)[3]>(palette);
    for (int32_t y = 0; y < f->height; ++y) {
      // The first source row lands last in the buffer. The padding bytes after each row are not
      // written here and keep the zeros set in CreateAvi.
      uint8_t* out = image + size_t(f->height - 1 - y) * row;
      const uint8_t* in = src + size_t(y) * size_t(row_bytes);
      if (f->output_bits == 8) {
        std::memcpy(out, in, size_t(f->width));
        continue;
      }
      for (int32_t x = 0; x < f->width; ++x, out += 3) {
        if (eight) {
          const uint8_t* c = pal[in[x]];
          out[0] = c[2], out[1] = c[1], out[2] = c[0];
        } else {
          out[0] = in[x * 4], out[1] = in[x * 4 + 1], out[2] = in[x * 4 + 2];
        }
      }
    }
    // The colour table wants blue, green, red and a zero byte, the reverse of the palette's order.
    // PutFrame gets the palette as well, in its original order.
    if (f->output_bits == 8 && palette) {
      uint8_t* t = f->avi_frame + 40;
      for (int i = 0; i < 256; ++i) {
        t[i * 4] = palette[i * 3 + 2];
        t[i * 4 + 1] = palette[i * 3 + 1];
        t[i * 4 + 2] = palette[i * 3];
        t[i * 4 + 3] = 0;
      }
    }
    written = s->avi.PutFrame(image, row * size_t(f->height), f->output_bits == 8 ? pal : nullptr);
  }
  if (written == 0) f->error = 1;
  f->bytes_written += written;
  ++f->frame_number;
}

void PutImage(OGFile* f, OutputState* s, const uint8_t* src, const uint8_t* palette) {
  const bool eight = f->input_kind == 0;
  const int32_t row_bytes = f->source_row_length * (eight ? 1 : 4);
  input::Picture& pic = s->picture;
  for (int32_t y = 0; y < f->height; ++y) {
    const uint8_t* in = src + size_t(y) * size_t(row_bytes);
    uint8_t* out = f->image_first_row + size_t(y) * size_t(f->image_row_step);
    if (pic.depth == 8) {
      std::memcpy(out, in, size_t(f->width));
      continue;
    }
    for (int32_t x = 0; x < f->width; ++x, out += 3) {
      if (eight) {
        const uint8_t* c = palette + size_t(in[x]) * 3;
        out[0] = c[0], out[1] = c[1], out[2] = c[2];
      } else {
        out[0] = in[x * 4 + 2], out[1] = in[x * 4 + 1], out[2] = in[x * 4];
      }
    }
  }
  if (pic.depth == 8 && palette) std::memcpy(pic.palette, palette, 768);
  // The number advances even when coding or writing fails, so a lost picture leaves a gap in the
  // sequence and later names stay true to their frames.
  const std::string name = s->names.Name(f->frame_number);
  ++f->frame_number;
  std::vector<uint8_t> bytes;
  std::string why;
  bool ok = input::EncodePicture(s->format, pic, s->save, &bytes, &why);
  if (ok) {
    // Written beside its name and renamed, so that no picture is ever half there.
    const std::string part = veld::output::PartName(name);
    std::FILE* out = std::fopen(part.c_str(), "wb");
    ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
    // write.
    if (out && std::fclose(out) != 0) ok = false;
    ok = ok ? Publish(part, name) : (Remove(part), false);
  }
  if (!ok) {
    f->error = 1;
    return;
  }
  f->bytes_written += FileBytes(name);
  const std::string leaf = veld::output::LeafName(name);
  if (f->frame_number == 1) {
    std::snprintf(f->first_name, sizeof f->first_name, "%s", leaf.c_str());
  } else {
    std::snprintf(f->display_name, sizeof f->display_name, "%s to %s", f->first_name, leaf.c_str());
  }
}

void PutFlic(OGFile* f, OutputState* s, const uint8_t* src, const uint8_t* palette) {
  auto* flic = static_cast<TOVOFlic*>(f->flic_writer);
  // Rows are copied one by one because the Flic can be up to three pixels wider than the frame;
  // the extra columns keep the zeros from OGFileCreate.
  for (int32_t y = 0; y < f->height; ++y)
    std::memcpy(&s->flic_rows[size_t(y) * size_t(s->flic_width)], src + size_t(y) * size_t(f->source_row_length),
                size_t(f->width));
  if (!TOVOFlicPutNext(flic, s->flic_rows.data(), palette) || flic->error) f->error = 1;
  ++f->frame_number;
  f->bytes_written = FileBytes(s->part);
}

}  // namespace

extern "C" OGFile* OGFileCreate(void* parent, const char* name, int32_t frame_count, int32_t rate, int32_t scale,
                                int32_t width, int32_t height, int32_t source_row_length, TOVMessageCallback message,
                                uint32_t flags, int32_t input_kind) {
  (void)parent;
  // The sense flips here: nonzero low bits of the parameter mean 8-bit input, which is kept as
  // input_kind 0.
  const bool eight = (input_kind & 7) != 0;
  const int32_t kind = veld::output::OutputKindForName(name, eight);
  auto say = [&](const char* text) {
    if (message) message(text, TOV_MSG_ERROR);
  };
  if (kind < 0) {
    if (!(flags & OGFILE_ASK_IN_BOX)) say("Unsupported output file type or color depth.");
    return nullptr;
  }
  // Both rate and scale must be above zero: the Flic speed and the sound amounts divide by rate.
  if (width < 1 || height < 1 || width > 32768 || height > 32768 || source_row_length < width || rate <= 0 ||
      scale <= 0) {
    say("Unsupported output file type or color depth.");
    return nullptr;
  }
  auto* f = static_cast<OGFile*>(utilmalloc(sizeof(OGFile)));
  OutputState* s = f ? new (std::nothrow) OutputState : nullptr;
  if (!s) {
    utilfree(f);
    say("Out of memory.");
    return nullptr;
  }
  std::memset(f, 0, sizeof *f);
  f->state = s;
  f->input_kind = eight ? 0 : 1;
  f->width = width;
  f->height = height;
  f->frame_count = frame_count;
  f->rate = rate;
  f->scale = scale;
  f->source_row_length = source_row_length;
  f->output_kind = kind;
  // TGA gets 24 bits even from 8-bit input, so PutImage looks the colours up, while the other
  // 8-bit pictures keep their indices. For AVI, CreateAvi may still raise 8 to 24.
  f->output_bits = (!eight || kind == OGFILE_KIND_TGA) ? 24 : 8;
  f->message = message;
  // The quality sits in bits 16 to 22: 0x005A0000 asks for 90. Zero or a value over 100 hands the
  // choice to the profile, and a profile value out of range becomes 100.
  const uint32_t quality = (flags >> 16) & 0x7F;
  f->jpeg_quality = quality >= 1 && quality <= 100 ? int32_t(quality)
                                                   : veld::platform::ProfileGetInt(kSection, "JPEGLevel", 100);
  if (f->jpeg_quality < 1 || f->jpeg_quality > 100) f->jpeg_quality = 100;
  std::snprintf(f->display_name, sizeof f->display_name, "%s", name);

  // The file the overwrite question is about: the output itself, or the first picture.
  std::string first = name;
  if (kind == OGFILE_KIND_FLIC) {
    if (!HasExtension(name)) first += ".flc";
  } else if (kind != OGFILE_KIND_AVI) {
    s->names = veld::output::MakeImageNames(name, frame_count);
    first = s->names.Name(0);
    std::snprintf(f->name_pattern, sizeof f->name_pattern, "%s", s->names.pattern.c_str());
  }
  s->target = first;
  // Asked before any output is created, so a refusal has only f and its state to release. The
  // message comes with null text, so the callback must go by its kind.
  if (!(flags & OGFILE_NO_QUESTION) && !overwrite(first.c_str(), (flags & OGFILE_ASK_IN_BOX) ? 1 : 0)) {
    if (message) message(nullptr, TOV_MSG_DECLINED);
    Free(f);
    return nullptr;
  }

  if (kind == OGFILE_KIND_FLIC) {
    // Rounds up to a multiple of four, 318 to 320, which also meets TOVOFlicCreate's demand for an
    // even width.
    s->flic_width = (width + 3) & ~3;
    s->part = veld::output::PartName(s->target);
    s->flic_rows.assign(size_t(s->flic_width) * size_t(height), 0);
    // Time per frame in hundredths of a millisecond, negative so that TOVOFlicCreate keeps the
    // fraction: 30 frames a second give -3333.
    const int32_t speed = int32_t(-(int64_t(100000) * scale / rate));
    TOVOFlic* flic = TOVOFlicCreate(s->part.c_str(), s->flic_width, height, speed);
    if (!flic) {
      Remove(s->part);
      say("Error creating the output flic.");
      Free(f);
      return nullptr;
    }
    f->flic_writer = flic;
    return f;
  }
  if (kind == OGFILE_KIND_AVI) {
    if (!CreateAvi(f, s, flags)) {
      say("Error creating the output AVI file.");
      Free(f);
      return nullptr;
    }
    return f;
  }
  // Indexed by the output kind, so the order must match the OGFILE_KIND values; AVI and Flic have
  // returned by now.
  static const input::PictureFormat kFormats[] = {
      input::PictureFormat::kBmp, input::PictureFormat::kBmp, input::PictureFormat::kJpeg, input::PictureFormat::kTga,
      input::PictureFormat::kTiff, input::PictureFormat::kPcx, input::PictureFormat::kGif, input::PictureFormat::kPng};
  s->format = kFormats[kind];
  s->save.jpeg_quality = f->jpeg_quality;
  s->save.variant = (kind == OGFILE_KIND_TGA || kind == OGFILE_KIND_TIFF) ? 1 : 0;
  if (!input::picture_detail::Allocate(&s->picture, width, height, f->output_bits, false)) {
    say("Out of memory.");
    Free(f);
    return nullptr;
  }
  f->image = &s->picture;
  // This points into the picture's pixel storage, which must not be resized while f is in use.
  // Rows follow each other without padding.
  f->image_first_row = s->picture.pixels.data();
  f->image_row_step = width * (f->output_bits / 8);
  return f;
}

extern "C" void OGFilePut(OGFile* f, const void* pixels, const uint8_t* palette) {
  if (!f || !pixels) return;
  OutputState* s = State(f);
  const auto* src = static_cast<const uint8_t*>(pixels);
  static const uint8_t kGrey[768] = {};
  // Eight-bit AVI and picture frames without a palette get the static table, whose entries are all
  // zero, so the colour lookups never meet a null pointer. A Flic gets null instead, which
  // TOVOFlicPutNext takes as no change of palette.
  if (f->input_kind == 0 && !palette) palette = f->output_kind == OGFILE_KIND_FLIC ? nullptr : kGrey;
  if (f->output_kind == OGFILE_KIND_FLIC) PutFlic(f, s, src, palette);
  else if (f->output_kind == OGFILE_KIND_AVI) PutAvi(f, s, src, palette);
  else PutImage(f, s, src, palette);
}

extern "C" uint32_t OGFilePutSoundAmount(OGFile* f, int32_t sample_rate, int32_t bits, int32_t channels) {
  if (!f || f->output_kind != OGFILE_KIND_AVI) return 0;
  OutputState* s = State(f);
  // The first successful call fixes the sound format; later calls ignore the parameters and only
  // work out the next amount.
  if (!s->sound_created) {
    if (sample_rate < 1 || sample_rate > 768000 || (bits != 8 && bits != 16) || channels < 1 || channels > 8) {
      Say(f, TOV_MSG_ERROR, "Error creating the output sound track.");
      return 0;
    }
    s->block = uint32_t(bits * channels / 8);
    s->bytes_per_second = uint32_t(sample_rate) * s->block;
    // Sound runs ahead of the picture by three quarters of a second, rounded up to a multiple of
    // four samples: 44100 Hz gives 33076 samples, or 132304 bytes in 16-bit stereo.
    const uint32_t initial = (uint32_t(sample_rate) * 3 / 4 + 3) & ~3u;
    s->avi.SetSound(veld::output::AviSoundSpec{uint32_t(sample_rate), uint16_t(bits), uint16_t(channels), initial});
    uint8_t* fmt = f->sound_format;
    veld::StoreLE16(fmt, 1);  // PCM
    veld::StoreLE16(fmt + 2, uint16_t(channels));
    veld::StoreLE32(fmt + 4, uint32_t(sample_rate));
    veld::StoreLE32(fmt + 8, s->bytes_per_second);
    veld::StoreLE16(fmt + 12, uint16_t(s->block));
    veld::StoreLE16(fmt + 14, uint16_t(bits));
    veld::StoreLE16(fmt + 16, 0);
    // The total for the announced frames; without a positive frame_count it is 0 and no sound is
    // asked for. In 16-bit stereo at 44100 Hz, 100 frames at 25 a second come to 705600 bytes.
    const uint64_t due = uint64_t(s->bytes_per_second) * uint64_t(f->frame_count > 0 ? f->frame_count : 0) *
                         uint64_t(f->scale) / uint64_t(f->rate);
    f->sound_due = due - due % s->block;
    f->sound_lead = initial * s->block;
    s->sound_created = true;
  }
  // Worked out from the start each time, so rounding does not pile up. In the same example the
  // first call asks for the lead of 132304 bytes and each later one for 7056, as long as sound_due
  // lasts.
  const uint64_t target = uint64_t(s->bytes_per_second) * f->sound_puts * uint64_t(f->scale) / uint64_t(f->rate) +
                          f->sound_lead;
  const uint64_t now = target > f->sound_written ? target - f->sound_written : 0;
  // Whole blocks only: a part block would be cut by the write and lost from the count, so
  // the rest is left for the next frame.
  const uint64_t amount = std::min<uint64_t>({now, f->sound_due, 0x7FFFFFF0u});
  return uint32_t(amount - amount % s->block);
}

extern "C" int32_t OGFilePutSound(OGFile* f, const void* bytes, int32_t count) {
  if (!f) return 0;
  if (f->output_kind != OGFILE_KIND_AVI) return f->output_kind;
  OutputState* s = State(f);
  if (!s->sound_created || count < 0) return 0;
  const uint32_t whole = uint32_t(count) - uint32_t(count) % s->block;
  uint32_t written = 0;
  if (whole && bytes) {
    written = s->avi.PutSound(static_cast<const uint8_t*>(bytes), whole);
    if (written == 0) f->error = 1;
  }
  f->bytes_written += written;
  f->sound_position += whole / s->block;
  // The counters move by the full count even when bytes is null or the write failed, so the
  // schedule goes on. The minimum keeps the unsigned remainder from wrapping below zero.
  f->sound_due -= std::min<uint64_t>(f->sound_due, uint64_t(uint32_t(count)));
  f->sound_written += uint32_t(count);
  // The next target grows with this number, so the function must be called once per frame, with a
  // count of 0 when no sound is due.
  ++f->sound_puts;
  return int32_t(written);
}

extern "C" uint64_t OGFileClose(OGFile* f) {
  if (!f) return 0;
  OutputState* s = State(f);
  uint64_t result = 0;
  if (f->output_kind == OGFILE_KIND_FLIC) {
    auto* flic = static_cast<TOVOFlic*>(f->flic_writer);
    // Read before closing, because TOVOFlicClose frees flic.
    const bool failed = f->error || flic->error;
    const uint32_t size = TOVOFlicClose(flic);
    if (failed || size == 0 || !Publish(s->part, s->target)) {
      Remove(s->part);
    } else {
      result = size;
    }
  } else if (f->output_kind == OGFILE_KIND_AVI) {
    // Finish runs even after an error; the part file is renamed or removed only after it.
    const bool finished = s->avi.Finish();
    if (!finished || f->error || !Publish(s->part, s->target)) {
      Remove(s->part);
    } else {
      result = FileBytes(s->target);
    }
    utilfree(f->avi_frame);
  } else {
    // Pictures were published one by one, so the result is the sum of their sizes even when one of
    // them failed.
    result = f->bytes_written;
  }
  Free(f);
  return result;
}

namespace veld::output {

// Undoes the output. AVI and Flic writers are closed before the part file is removed, and a file
// already under the target name is left alone. Pictures already carry their final names, so each
// number handed out so far is removed, including those whose writing failed.
void OGFileDiscard(OGFile* f) {
  if (!f) return;
  OutputState* s = State(f);
  if (f->output_kind == OGFILE_KIND_FLIC) {
    TOVOFlicClose(static_cast<TOVOFlic*>(f->flic_writer));
    Remove(s->part);
  } else if (f->output_kind == OGFILE_KIND_AVI) {
    s->avi.Finish();
    Remove(s->part);
    utilfree(f->avi_frame);
  } else {
    for (int32_t n = 0; n < f->frame_number; ++n) Remove(s->names.Name(n));
  }
  Free(f);
}

}  // namespace veld::output
