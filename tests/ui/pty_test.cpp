// The terminal form, driven through a pseudo-terminal as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "session.h"

namespace {

using uitest::Session;

// Makes the driver use the terminal form whatever display the machine has.
const std::vector<std::string> kTerminal = {"TOVUTIL_UI=terminal"};

// Each wait starts where the last match ended, so the order of the waits also checks the order of
// the output. An empty line takes the default, here Yes.
TEST(TerminalForm, QuestionsTakeTypedAnswersAndDefaults) {
  Session s({"ask"}, kTerminal);
  ASSERT_TRUE(s.Started());
  // 5 of 10 is one half, so 10 of the bar's 20 places are filled.
  ASSERT_TRUE(s.WaitFor("[##########..........]  50%  Frame 5 of 10"));
  ASSERT_TRUE(s.WaitFor("Job: Go on? [y/N] "));
  s.Type("yes\n");
  ASSERT_TRUE(s.WaitFor("Job: Again? [Y/n] "));
  s.Type("\n");
  EXPECT_TRUE(s.WaitFor("answers 1 1"));
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

// The false argument gives the child /dev/null as its standard input, while its output still goes
// to the pseudo-terminal.
TEST(TerminalForm, WithoutATerminalQuestionsTakeTheirDefault) {
  Session s({"ask"}, kTerminal, false);
  ASSERT_TRUE(s.WaitFor("Job: Go on? No (no terminal to answer on)."));
  ASSERT_TRUE(s.WaitFor("Job: Again? Yes (no terminal to answer on)."));
  EXPECT_TRUE(s.WaitFor("answers 0 1"));
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

// After No the job goes on and a later Ctrl-C asks again, so the refusal is not remembered.
TEST(TerminalForm, CtrlCAsksOnceAndASecondCtrlCConfirms) {
  Session s({"cancel"}, kTerminal);
  ASSERT_TRUE(s.WaitFor("ready"));
  s.Type("\x03");
  ASSERT_TRUE(s.WaitFor("Job: Do you want to cancel? [y/N] "));
  s.Type("n\n");
  ASSERT_TRUE(s.WaitFor("Do you want to cancel? No."));
  s.Type("\x03");
  ASSERT_TRUE(s.WaitFor("Job: Do you want to cancel? [y/N] "));
  s.Type("\x03");  // pressed again while asked: yes, cancel
  ASSERT_TRUE(s.WaitFor("callback"));
  EXPECT_TRUE(s.WaitFor("quit"));
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

TEST(TerminalForm, CtrlCCancelsWhenQuestionsCannotBeAnswered) {
  Session s({"cancel"}, kTerminal, false);
  ASSERT_TRUE(s.WaitFor("ready"));
  // Ctrl-C still arrives although standard input is /dev/null: the pseudo-terminal is the child's
  // controlling terminal and turns this byte into SIGINT.
  s.Type("\x03");
  ASSERT_TRUE(s.WaitFor("Job: Do you want to cancel? Yes (Ctrl-C)."));
  ASSERT_TRUE(s.WaitFor("callback"));
  EXPECT_TRUE(s.WaitFor("quit"));
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

// The block is printed by the driver's receiver before the prompt, so the final text is sent
// before the wait for Enter. 4660 is 0x1234 in decimal.
TEST(TerminalForm, CloseWithWaitWaitsForEnterAndSendsTheFinalText) {
  Session s({"wait"}, kTerminal);
  // The terminal turns the text's "\n" into "\r\n" as it passes.
  ASSERT_TRUE(s.WaitFor("block 4660 Job - second line\r\r\n  All 100%")) << s.Output();
  ASSERT_TRUE(s.WaitFor("Done. Press Enter to close. "));
  s.Type("\n");
  EXPECT_TRUE(s.WaitFor("end"));
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

TEST(TerminalForm, OverwriteAsksOnTheTerminal) {
  char path[] = "/tmp/ui_pty_XXXXXX";
  // mkstemp creates the file, and it has to exist for the question to be asked at all.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  Session s({"overwrite", path}, kTerminal);
  ASSERT_TRUE(s.WaitFor(std::string("File ") + path + " exists, overwrite? [y/N] "));
  s.Type("y\n");
  EXPECT_TRUE(s.WaitFor("overwrite 1"));
  EXPECT_EQ(s.Exit(), 0) << s.Output();
  unlink(path);
}

// Answering c gives 2 for Cancel. The worker then returns 0, which keeps the dialog until Enter
// sends command 2.
TEST(TerminalForm, DialogAsksShowsDoneAndClosesOnEnter) {
  Session s({"dialog-done"}, kTerminal);
  ASSERT_TRUE(s.WaitFor("Batch: Keep the old file? [y/N/c] "));
  s.Type("c\n");
  ASSERT_TRUE(s.WaitFor("ask 2"));
  ASSERT_TRUE(s.WaitFor("Batch - Done!"));
  ASSERT_TRUE(s.WaitFor("Press Enter to close. "));
  s.Type("\n");
  ASSERT_TRUE(s.WaitFor("command 2"));
  EXPECT_TRUE(s.WaitFor("result 0"));
  // The driver runs a second dialog after this one. Nothing more is typed, so a clean exit needs
  // that dialog to close by itself.
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

// The command callback sets the driver's stop flag, and the worker answers that with 9.
TEST(TerminalForm, CtrlCInTheDialogGoesToTheCommandCallback) {
  Session s({"dialog-stop"}, kTerminal);
  ASSERT_TRUE(s.WaitFor("worker running"));
  ASSERT_TRUE(s.WaitFor("Frame 1 of 6"));
  s.Type("\x03");
  ASSERT_TRUE(s.WaitFor("command 2"));
  EXPECT_TRUE(s.WaitFor("result 9"));
  EXPECT_EQ(s.Exit(), 0) << s.Output();
}

}  // namespace
