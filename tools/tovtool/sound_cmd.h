// The "sound" command of tovtool.
#pragma once

// argv[1] is "sound"; returns the exit code.
int RunSoundCommand(int argc, char** argv);
