/*
 * Delivers y4m streams and PNG files as 4:2:0 pictures through one pull interface. The path's
 * ending picks the reader, and opening already reads far enough to fix width and height, so both
 * are known before the first Next. Stream samples are copied as stored, while PNG pixels pass
 * through ReadPng and then RgbToPicture, the only place where the mask flag matters. Failures
 * while opening go to the caller's string, later ones to the input's error member; a plain end
 * returns false and leaves error alone.
 */
#include "input/pictures/picture_input.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "veld/enc/rgb_to_yuv.h"

namespace {

// The only reading position is that of f_: Open leaves it just behind the header line and each
// Next moves it on by one frame. Nothing seeks, so a pipe works as well as a file.
class Y4mInput : public PictureInput {
 public:
  ~Y4mInput() override {
    if (f_) std::fclose(f_);
  }
  // Takes the stream (closed with the input).
  bool Open(FILE* f, const std::string& path, std::string* err) {
    // Ownership is taken before the first check, so the destructor closes the stream on the
    // failing returns too.
    f_ = f;
    std::string line;
    if (!ReadLine(line) || line.rfind("YUV4MPEG2", 0) != 0) return Fail(err, path + ": not a YUV4MPEG2 stream");
    size_t pos = 9;
    while (pos < line.size()) {
      while (pos < line.size() && line[pos] == ' ') ++pos;
      size_t end = line.find(' ', pos);
      if (end == std::string::npos) end = line.size();
      std::string tok = line.substr(pos, end - pos);
      pos = end;
      // Spaces at the end of the header give an empty token, for which the value pointer below
      // would lie past the terminator.
      if (tok.empty()) continue;
      const char* v = tok.c_str() + 1;
      switch (tok[0]) {
        case 'W': width = std::atoi(v); break;
        case 'H': height = std::atoi(v); break;
        case 'F': {
          unsigned n = 0, d = 0;
          // "F30000:1001" sets 30000 and 1001; "F0:0" leaves both fields at 0, the mark for an
          // unknown rate.
          if (std::sscanf(v, "%u:%u", &n, &d) == 2 && n && d) {
            rate_num = n;
            rate_den = d;
          }
          break;
        }
        case 'C':
          if (std::strncmp(v, "420", 3) != 0 && std::strcmp(v, "mono") != 0)
            return Fail(err, path + ": only 4:2:0 streams are read (colour space " + tok.substr(1) + ")");
          mono_ = std::strcmp(v, "mono") == 0;
          break;
        case 'I':
          if (tok != "Ip" && tok != "I?") return Fail(err, path + ": interlaced streams are not read");
          break;
        default: break;
      }
    }
    // Absent or non-numeric W and H leave 0 and are caught here as well. The upper limit keeps a
    // luma plane within 2^28 bytes.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return Fail(err, path + ": bad picture size");
    dataStart_ = std::ftell(f_);
    struct stat st {};
    // For a pipe the size stays 0, which makes CountFrames answer 0, unknown.
    if (fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode)) fileSize_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  // From the file size, taking each frame as a bare "FRAME" line and its samples.
  uint64_t CountFrames() const override {
    if (fileSize_ == 0 || dataStart_ < 0 || fileSize_ < static_cast<uint64_t>(dataStart_)) return 0;
    const uint64_t luma = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t chroma = static_cast<uint64_t>((width + 1) / 2) * static_cast<uint64_t>((height + 1) / 2);
    // The 6 is "FRAME" and its newline. A 176 x 144 frame takes 6 + 25344 + 2 x 6336 = 38022
    // bytes, and the division below drops an incomplete last frame.
    const uint64_t frame = 6 + luma + (mono_ ? 0 : 2 * chroma);
    return (fileSize_ - static_cast<uint64_t>(dataStart_)) / frame;
  }
  bool Next(InputPicture& pic) override {
    std::string line;
    // Running out of data before a marker is the normal end, so error is not set.
    if (!ReadLine(line)) return false;
    // Only the start is compared, so parameters after the word are accepted and ignored.
    if (line.rfind("FRAME", 0) != 0) {
      error = "bad frame marker in the stream";
      return false;
    }
    const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    pic.width = width;
    pic.height = height;
    pic.y.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // 128 is neutral chroma: it stays for mono streams and is overwritten by the reads below for
    // the others.
    pic.cb.assign(static_cast<size_t>(cw) * static_cast<size_t>(ch), 128);
    pic.cr.assign(pic.cb.size(), 128);
    bool ok = std::fread(pic.y.data(), 1, pic.y.size(), f_) == pic.y.size();
    if (ok && !mono_)
      ok = std::fread(pic.cb.data(), 1, pic.cb.size(), f_) == pic.cb.size() &&
           std::fread(pic.cr.data(), 1, pic.cr.size(), f_) == pic.cr.size();
    if (!ok) error = "the stream ends inside a frame";
    return ok;
  }

 private:
  bool Fail(std::string* err, const std::string& m) {
    *err = m;
    return false;
  }
  // Reads up to a newline, which is consumed but not stored. A last line without one still counts;
  // false means nothing was left or the line outgrew the limit, which bounds memory on data
  // without newlines.
  bool ReadLine(std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f_)) != EOF && c != '\n') {
      if (line.size() > 4096) return false;
      line.push_back(static_cast<char>(c));
    }
    return c != EOF || !line.empty();
  }
  FILE* f_ = nullptr;
  bool mono_ = false;
  long dataStart_ = -1;
  uint64_t fileSize_ = 0;  // 0 unless a regular file
};

// Uses libpng's simplified interface in two steps: the header first, so that the size can be
// checked before any memory is taken, then the pixels. The output has four bytes a pixel.
bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int32_t& w, int32_t& h, std::string& err) {
  png_image img;
  // The interface requires a zeroed structure with its version set before the first call.
  std::memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    err = path + ": " + img.message;
    return false;
  }
  img.format = PNG_FORMAT_RGBA;  // pictures without alpha read as opaque
  if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384) {
    // A successful begin holds libpng's read state, which must be released when finish is not
    // reached.
    png_image_free(&img);
    err = path + ": bad picture size";
    return false;
  }
  rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
    err = path + ": " + img.message;
    png_image_free(&img);
    return false;
  }
  w = static_cast<int32_t>(img.width);
  h = static_cast<int32_t>(img.height);
  return true;
}

// rgb holds four bytes a sample, the fourth being alpha. A mask keeps the grey level of each
// pixel in full range (black 0, white 255) as its luma, with neutral chroma.
void RgbToPicture(const std::vector<uint8_t>& rgb, int32_t w, int32_t h, bool mask, InputPicture& pic) {
  pic.width = w;
  pic.height = h;
  const size_t cw = static_cast<size_t>((w + 1) / 2), ch = static_cast<size_t>((h + 1) / 2);
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  pic.y.resize(pixels);
  pic.cb.resize(cw * ch);
  pic.cr.resize(cw * ch);
  if (mask) {
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = &rgb[i * 4];
      // The weights add up to 256 and 128 rounds, so white gives 65408 >> 8 = 255 and black 0.
      // Alpha plays no part.
      pic.y[i] = static_cast<uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
    }
    std::fill(pic.cb.begin(), pic.cb.end(), 128);
    std::fill(pic.cr.begin(), pic.cr.end(), 128);
    // A picture reused from an earlier call may still hold an alpha plane.
    pic.a.clear();
    return;
  }
  veld::enc::EncRgbToYuv420(rgb.data(), w, h, static_cast<size_t>(w) * 4, pic.y.data(), static_cast<size_t>(w), pic.cb.data(),
                 pic.cr.data(), cw);
  pic.a.resize(pixels);
  for (size_t i = 0; i < pixels; ++i) pic.a[i] = rgb[i * 4 + 3];
}

// Open decodes the first picture to learn the size and keeps its pixels in first_; the first Next
// hands them out, and later calls decode the file numbered next_.
class PngInput : public PictureInput {
 public:
  bool Open(const std::string& pattern, int first, bool single, bool mask, std::string* err) {
    pattern_ = pattern;
    mask_ = mask;
    single_ = single;
    // first_index_ stays put for CountFrames while next_ moves on with each picture.
    first_index_ = next_ = first;
    std::vector<uint8_t> rgb;
    if (!ReadPng(Name(next_), rgb, width, height, *err)) return false;
    first_ = std::move(rgb);
    return true;
  }
  bool Next(InputPicture& pic) override {
    std::vector<uint8_t> rgb;
    int32_t w = width, h = height;
    // The swap empties first_, so this branch is taken once.
    if (!first_.empty()) {
      rgb.swap(first_);
    } else {
      if (single_) return false;  // one picture, read already
      std::string name = Name(next_);
      // A missing number ends the sequence without an error, with a warning if a later one exists;
      // a file that exists but can't be decoded is an error.
      if (!std::filesystem::exists(name)) {
        const int later = NextExisting(next_);
        if (later >= 0)
          warning = name + " is missing: the sequence stops there, although " + Name(later) + " follows";
        return false;
      }
      if (!ReadPng(name, rgb, w, h, error)) return false;
      if (w != width || h != height) {
        error = name + ": size differs from the first picture";
        return false;
      }
    }
    // Open left next_ at the number it decoded, so this step is also needed after the kept
    // picture.
    ++next_;
    RgbToPicture(rgb, w, h, mask_, pic);
    return true;
  }
  // The numbers that follow on from the first picture without a gap.
  uint64_t CountFrames() const override {
    // A single picture's pattern has no number field, so the loop below would find the same file
    // again and again.
    if (single_) return 1;
    uint64_t n = 0;
    std::error_code ec;
    while (n < (1u << 24) && std::filesystem::exists(Name(first_index_ + static_cast<int>(n)), ec)) ++n;
    return n;
  }

 private:
  // The lowest number above `after` that names an existing picture of the sequence, or -1:
  // the folder's names are read back through the pattern and checked by writing them again.
  int NextExisting(int after) const {
    const std::filesystem::path pattern(pattern_);
    const std::string base = pattern.filename().string();
    std::string scan;  // the name's pattern with its number field as a plain %d, then %n
    for (size_t i = 0; i < base.size(); ++i) {
      // "frame%04d.png" becomes "frame%d.png", while a doubled percent sign is copied as a pair
      // and still matches one literal sign.
      if (base[i] == '%' && i + 1 < base.size() && base[i + 1] != '%') {
        while (i < base.size() && base[i] != 'd') ++i;
        scan += "%d";
      } else {
        scan += base[i];
        if (base[i] == '%') scan += base[++i];
      }
    }
    scan += "%n";
    int best = -1;
    std::error_code ec;
    const std::filesystem::path folder = pattern.has_parent_path() ? pattern.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      int n = -1, used = -1;
      // sscanf does not count %n in its result, so 1 means the number was read; used equal to the
      // name's length proves that the text after it matched too. Writing n again rejects
      // "frame12.png" under %04d, which would give "frame0012.png".
      if (std::sscanf(name.c_str(), scan.c_str(), &n, &used) == 1 && used == static_cast<int>(name.size()) &&
          n > after && (best < 0 || n < best) && std::filesystem::path(Name(n)).filename() == name)
        best = n;
    }
    return best;
  }
  // pattern_ is used as the format itself, so it must hold at most one integer field, as OpenInput
  // ensures. A single picture's pattern has none and ignores i.
  std::string Name(int i) const {
    char buf[4096];
    std::snprintf(buf, sizeof(buf), pattern_.c_str(), i);
    return buf;
  }
  std::string pattern_;
  bool single_ = false;
  bool mask_ = false;
  int first_index_ = 0;
  int next_ = 0;
  std::vector<uint8_t> first_;
};

}  // namespace

// When Open fails, destroying the input closes f, so the caller must not close it in either case.
std::unique_ptr<PictureInput> OpenY4mStream(FILE* f, const std::string& name, std::string* error) {
  auto in = std::make_unique<Y4mInput>();
  if (!in->Open(f, name, error)) return nullptr;
  return in;
}

namespace {

std::unique_ptr<PictureInput> OpenInput(const std::string& path, bool mask, std::string* error) {
  auto ends = [&](const char* s) {
    size_t n = std::strlen(s);
    if (path.size() < n) return false;
    std::string tail = path.substr(path.size() - n);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == s;
  };
  if (path == "-" || ends(".y4m")) {
    // "-" is the standard input, read through a descriptor of its own.
    FILE* f = nullptr;
    if (path == "-") {
      // Closing the duplicate with the input leaves descriptor 0 open.
      const int fd = dup(0);
      f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
      if (!f && fd >= 0) close(fd);
    } else {
      f = std::fopen(path.c_str(), "rb");
    }
    if (!f) {
      *error = "cannot open " + path;
      return nullptr;
    }
    return OpenY4mStream(f, path, error);
  }
  if (ends(".png")) {
    std::string pattern;
    int first = 0;
    bool single = false;
    size_t pc = path.find('%');
    if (pc != std::string::npos) {
      // A printf pattern with one integer field; only %d, %0Nd are accepted.
      size_t j = pc + 1;
      while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
      // Name passes exactly one int, so a second field or another conversion would read an
      // argument that is not there.
      if (j >= path.size() || path[j] != 'd' || path.find('%', j) != std::string::npos) {
        *error = path + ": the pattern must hold one %d or %0Nd";
        return nullptr;
      }
      pattern = path;
      // A pattern's sequence starts at 0 if that file exists, otherwise at 1.
      first = std::filesystem::exists([&] {
        char b[4096];
        std::snprintf(b, sizeof(b), path.c_str(), 0);
        return std::string(b);
      }()) ? 0 : 1;
    } else {
      // The last run of digits in the file name numbers the sequence.
      size_t base = path.find_last_of('/');
      base = base == std::string::npos ? 0 : base + 1;
      // Both start at the dot of ".png" and s moves back over digits, so only a number directly
      // before the extension counts: "take2_a.png" is a single picture.
      size_t e = path.size() - 4, s = e;
      while (s > base && std::isdigit(static_cast<unsigned char>(path[s - 1]))) --s;
      std::string esc;
      for (size_t i = 0; i < s; ++i) esc += path[i] == '%' ? std::string("%%") : std::string(1, path[i]);
      if (s == e) {
        pattern = esc + path.substr(e);  // a single picture
        first = 0;
        single = true;
      } else {
        // The digit count becomes the field width: "frame0012.png" gives "frame%04d.png" with
        // first = 12.
        pattern = esc + "%0" + std::to_string(e - s) + "d" + path.substr(e);
        first = std::atoi(path.substr(s, e - s).c_str());
      }
    }
    auto in = std::make_unique<PngInput>();
    if (!in->Open(pattern, first, single, mask, error)) return nullptr;
    return in;
  }
  *error = path + ": unknown input (give a .y4m file or PNG pictures)";
  return nullptr;
}

}  // namespace

std::unique_ptr<PictureInput> OpenPictureInput(const std::string& path, std::string* error) {
  return OpenInput(path, false, error);
}

std::unique_ptr<PictureInput> OpenMaskInput(const std::string& path, std::string* error) {
  return OpenInput(path, true, error);
}
