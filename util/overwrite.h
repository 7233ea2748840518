// Questions about output files.
#pragma once

extern "C" {

// 1 when the file may be written: it does not exist (or cannot be opened), or the user
// agreed to replace it. use_message_box chooses a message box over the status window.
int overwrite(const char* name, int use_message_box);
// 1 when the two names denote different files; 0, after telling the user, when they
// name the same file.
int CheckForDup(const char* input, const char* output);

}
