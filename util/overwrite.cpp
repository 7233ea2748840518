// The "overwrite?" question and the same-file check of input and output.
#include "util/overwrite.h"

#include <string>
#include <sys/stat.h>

#include "platform/ask.h"
#include "util/paths.h"
#include "util/tovfile.h"

namespace {

// A file that exists but cannot be read would still be destroyed by writing it.
bool Exists(const char* name) {
  if (TOVFile* f = TOVFileOpen(0, name, TOVFILE_MODE_READ)) {
    TOVFileClose(f);
    return true;
  }
  struct stat st;
  return name && lstat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" int overwrite(const char* name, int use_message_box) {
  if (!Exists(name)) return 1;
  const std::string question = std::string("File ") + name + " exists, overwrite?";
  // Both styles default to No: a stray Enter never destroys a file.
  const bool yes = use_message_box ? veld::platform::AskYesNoBox("", question.c_str(), true)
                                   : veld::platform::AskYesNo("", question.c_str(), true);
  return yes ? 1 : 0;
}

extern "C" int CheckForDup(const char* input, const char* output) {
  char a[veld::util::kPathBuffer] = {0}, b[veld::util::kPathBuffer] = {0};
  if (input) std::string(input).copy(a, sizeof a - 1);
  if (output) std::string(output).copy(b, sizeof b - 1);
  ExpandFileName(a);
  ExpandFileName(b);
  bool same = std::string(a) == b;
  // Two names can also reach one file through links or a case-blind file system.
  struct stat sa, sb;
  if (!same && stat(a, &sa) == 0 && stat(b, &sb) == 0) same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (!same) return 1;
  veld::platform::ShowMessage("", "Output filename must be different than the input filename.", true);
  return 0;
}
