// veldtool's subcommands register themselves; each lives in its own cmd_*.cpp file.
#pragma once

namespace veldtool {

using CommandFn = int (*)(int argc, char** argv);  // argv[0] is the subcommand name

struct Command {
  const char* name;
  const char* usage;  // one line, shown by `veldtool help`
  CommandFn run;
};

bool Register(const Command& command);

}  // namespace veldtool

// Put once in a cmd_*.cpp file: VELDTOOL_COMMAND(info, "info FILE   ...", RunInfo);
#define VELDTOOL_COMMAND(ident, usage, fn) \
  static const bool veldtool_registered_##ident = ::veldtool::Register({#ident, usage, fn})
