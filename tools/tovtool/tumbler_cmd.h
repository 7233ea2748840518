// The "tumbler" command of tovtool.
#pragma once

// argv[1] is "tumbler"; returns the exit code.
int RunTumblerCommand(int argc, char** argv);
