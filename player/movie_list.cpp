/*
 * Takes the movie text apart from the front, one name at a time, and turns a name into a file path
 * and a start offset. TakeNextMovie shortens the list it is given, so the call can be repeated
 * until the list is empty. ResolveMovieName works on one such name and opens nothing, so a missing
 * file does not show here.
 */
#include "player/movie_list.h"

namespace veldplay {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Decimal digits at the start of the text (anything after them is ignored).
uint64_t ReadOffset(const std::string& s) {
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Stops before v * 10 + 9 could pass UINT64_MAX, so an overlong number yields its leading
    // digits instead of wrapping around.
    if (v > (UINT64_MAX - 9) / 10) break;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

std::string TakeNextMovie(std::string* list) {
  const std::string& l = *list;
  size_t p = 0;
  while (p < l.size() && IsBlank(l[p])) ++p;
  std::string name;
  if (p < l.size() && l[p] == '"') {
    const size_t close = l.find('"', p + 1);
    // Without a closing quote the name takes the rest of the text and the list ends up empty.
    const size_t end = (close == std::string::npos) ? l.size() : close;
    name = l.substr(p + 1, end - p - 1);
    p = (close == std::string::npos) ? l.size() : close + 1;
  } else {
    const size_t start = p;
    while (p < l.size() && !IsBlank(l[p])) ++p;
    name = l.substr(start, p - start);
  }
  while (p < l.size() && IsBlank(l[p])) ++p;
  if (p < l.size() && l[p] == ',') ++p;
  *list = Trim(l.substr(p));
  return Trim(name);
}

bool NameHasExtension(const std::string& name) {
  for (size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (c == '.') return true;
    // In dir.old\clip the '\' is met before the '.', so the result is false and ResolveMovieName
    // makes it dir.old\clip.vel.
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return false;
}

MovieSource ResolveMovieName(const std::string& name) {
  MovieSource src;
  if (!name.empty() && name[0] == ':') {
    src.kind = MovieSourceKind::kOwnFile;
    src.offset = ReadOffset(name.substr(1));
    return src;
  }
  const size_t bar = name.find('|');
  if (bar != std::string::npos) {
    src.kind = MovieSourceKind::kFileAt;
    src.path = name.substr(0, bar);
    src.offset = ReadOffset(name.substr(bar + 1));
    return src;
  }
  src.kind = MovieSourceKind::kFileName;
  src.path = NameHasExtension(name) ? name : name + ".vel";
  return src;
}

}  // namespace veldplay
