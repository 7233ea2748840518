// Build-time maker of the player's built-in movies:
//   veld_make_assets LOGO.cpp DEMO.vel [LOGO.vel]
// LOGO.cpp holds the closing logo (one 224 x 252 frame) as the array the player opens from
// memory; DEMO.vel is the demo movie that `make run` plays.
#include <cstdio>
#include <fstream>
#include <string>

#include "player/assets/movie_maker.h"
#include "player/texts.h"

namespace {

// A failed open needs no check of its own: the stream's fail state stays set through the write and
// makes the result false.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteArray(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::trunc);
  // The extern declarations must come before the definitions. A const object at namespace scope is
  // otherwise local to its source file, and the player could not link to these two names.
  out << "// Made at build time by veld_make_assets: the closing logo movie.\n"
         "namespace veldplay {\n"
         "extern const unsigned char kLogoMovie[];\n"
         "extern const unsigned int kLogoMovieSize;\n"
         "alignas(32) const unsigned char kLogoMovie[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) out << "\n ";
    // Without the cast the stream would print each byte as a character instead of a number.
    out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\nconst unsigned int kLogoMovieSize = " << bytes.size() << ";\n}  // namespace veldplay\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: veld_make_assets LOGO.cpp DEMO.vel [LOGO.vel]\n");
    return 1;
  }
  veldplay::MovieRecipe logo;
  logo.width = 224;
  logo.height = 252;
  logo.frames = 1;
  logo.rate_num = 10;
  logo.rate_den = 1;
  logo.quality = 100;
  logo.keyint = 1;
  // The drawn picture must have the recipe's width and height, because the encoder is set up from
  // the recipe while the planes take their size from the picture. No tone is set, so the logo has
  // no sound track.
  logo.draw = [](int32_t) { return veldplay::DrawLogo(veldplay::kSiteAddress); };
  const std::vector<uint8_t> logo_bytes = veldplay::MakeMovie(logo);

  veldplay::MovieRecipe demo;
  demo.width = 320;
  demo.height = 240;
  demo.frames = 90;
  demo.rate_num = 30;
  demo.rate_den = 1;
  demo.quality = 80;
  demo.keyint = 30;
  demo.tone_hz = 440;
  // The size and the count of 90 repeat the recipe's values and must change with them. At 30
  // frames a second the demo lasts three seconds.
  demo.draw = [](int32_t i) { return veldplay::DrawDemoFrame(320, 240, i, 90); };
  const std::vector<uint8_t> demo_bytes = veldplay::MakeMovie(demo);

  // Both movies are complete before a file is opened, so a coding failure leaves earlier output
  // files untouched.
  if (logo_bytes.empty() || demo_bytes.empty()) {
    std::fprintf(stderr, "veld_make_assets: the movies could not be coded\n");
    return 1;
  }
  // The writes stop at the first failure, so files written before it remain although the exit code
  // is 1.
  if (!WriteArray(argv[1], logo_bytes) || !WriteBytes(argv[2], demo_bytes) ||
      (argc > 3 && !WriteBytes(argv[3], logo_bytes))) {
    std::fprintf(stderr, "veld_make_assets: cannot write the output files\n");
    return 1;
  }
  return 0;
}
