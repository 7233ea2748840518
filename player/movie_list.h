// The list of movies left after the switches, and how each name is turned into a source.
#pragma once
#include <cstdint>
#include <string>

namespace veldplay {

// Takes the first name from the front of `list`: leading blanks skipped; a name in double
// quotes runs to the closing quote (quotes removed); otherwise to the next blank. The
// blanks after the name and one comma are consumed as the separator. Both the name and
// the rest are trimmed. Returns an empty name when the list is empty.
std::string TakeNextMovie(std::string* list);

enum class MovieSourceKind {
  kOwnFile,    // ":offset": the movie appended to the player's own file
  kFileAt,     // "name|offset": a movie inside another file
  kFileName,   // a plain file name (".vel" added when it has no extension)
};

struct MovieSource {
  MovieSourceKind kind = MovieSourceKind::kFileName;
  std::string path;     // file to open (empty for kOwnFile: the program's own file)
  uint64_t offset = 0;  // where the movie starts in that file
};

// Decides where a movie name points to.
MovieSource ResolveMovieName(const std::string& name);

// True when the name has an extension: a '.' after the last '\', '/' or ':'.
bool NameHasExtension(const std::string& name);

}  // namespace veldplay
