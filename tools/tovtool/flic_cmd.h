// The "flic" command of tovtool.
#pragma once

// argv[1] is "flic"; returns the exit code.
int RunFlicCommand(int argc, char** argv);
