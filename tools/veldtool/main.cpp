// veldtool: inspects, decodes and converts Veld movies. `veldtool help` lists the commands.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tools/common/tool_common.h"
#include "tools/veldtool/command.h"

namespace veldtool {

// Finds the subcommand named by the first argument and hands it the rest of the command line. The
// commands arrive through Register, called while static objects in other source files are
// initialised, in an order the language leaves open between files. The map is therefore a local
// static, built at its first use, whichever file comes first.
static std::map<std::string, Command>& registry() {
  static std::map<std::string, Command> commands;
  return commands;
}

// A second command with the same name replaces the first. The result gives the registration macro
// a value for its static variable.
bool Register(const Command& command) {
  registry()[command.name] = command;
  return true;
}

}  // namespace veldtool

static int usage(FILE* out) {
  std::fprintf(out, "usage: veldtool COMMAND [ARGS]\ncommands:\n");
  for (auto& [name, cmd] : veldtool::registry()) std::fprintf(out, "  veldtool %s\n", cmd.usage);
  std::fprintf(out,
               "  veldtool help | -h | --help   this list\n"
               "  veldtool --version            the toolkit's version\n"
               "Commands that write a file refuse to replace an existing one unless given -y\n"
               "(or --force) or answered yes on a terminal.\n");
  return out == stderr ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return usage(stderr);
  if (!std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))
    return usage(stdout);
  if (!std::strcmp(argv[1], "--version")) return tools::PrintVersion("veldtool");
  auto it = veldtool::registry().find(argv[1]);
  if (it == veldtool::registry().end()) {
    std::fprintf(stderr, "veldtool: unknown command '%s'\n", argv[1]);
    return usage(stderr);
  }
  // Shifted by one, so that for "veldtool info FILE" the command sees argc 2 with its own name in
  // argv[0].
  return it->second.run(argc - 1, argv + 1);
}
