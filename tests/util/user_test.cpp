/*
 * Checks the parts that talk to the user or to other windows: the overwrite and same-file
 * questions, the terminal prompt, and the delivery of copy data. The Questions fixture installs
 * handlers that write what they were asked into a Recorder and return a prepared answer, so these
 * tests need no person. The terminal prompt is called directly, on pipes and on a pseudo-terminal.
 * Copy data goes to a receiver registered for a window address.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/ask.h"
#include "platform/copydata_receivers.h"
#include "tests/support/temp_files.h"
#include "util/copydata.h"
#include "util/overwrite.h"

namespace {

// `answer` is set by a test before the call; the handlers fill in the other fields. It reaches
// them through the untyped `user` pointer, so the type registered must be exactly this one.
struct Recorder {
  bool answer = false;
  int asked = 0;
  std::string text;
  bool default_no = false;
  std::string message;
  bool error = false;
};

bool RecordAsk(const char*, const char* text, bool default_no, void* user) {
  auto* r = static_cast<Recorder*>(user);
  ++r->asked;
  r->text = text;
  r->default_no = default_no;
  return r->answer;
}

void RecordMessage(const char*, const char* text, bool error, void* user) {
  auto* r = static_cast<Recorder*>(user);
  r->message = text;
  r->error = error;
}

struct Questions : ::testing::Test {
  Recorder rec;
  void SetUp() override {
    veld::platform::SetAskHandler(RecordAsk, &rec);
    veld::platform::SetMessageHandler(RecordMessage, &rec);
  }
  // The handlers hold a pointer to `rec`, which dies with the fixture, so they have to be removed
  // before that.
  void TearDown() override {
    veld::platform::SetAskHandler(nullptr, nullptr);
    veld::platform::SetMessageHandler(nullptr, nullptr);
  }
};

TEST_F(Questions, OverwriteAsksOnlyForExistingFiles) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("out.avi");
  // A result of 1 means go ahead and 0 means stop. Nothing exists yet, so the answer is 1 without
  // a question, although rec.answer is false.
  EXPECT_EQ(overwrite(name.c_str(), 0), 1);
  EXPECT_EQ(rec.asked, 0);
  testsupport::WriteBytes(name, "x");
  for (int box : {0, 1}) {
    rec.answer = false;
    EXPECT_EQ(overwrite(name.c_str(), box), 0);
    rec.answer = true;
    EXPECT_EQ(overwrite(name.c_str(), box), 1);
  }
  EXPECT_EQ(rec.text, "File " + name + " exists, overwrite?");
  EXPECT_TRUE(rec.default_no);
  // Existing but unreadable (here: a link to nowhere) is still asked about.
  const std::string dangling = tmp.File("dangling.avi");
  ASSERT_EQ(symlink(tmp.File("nowhere").c_str(), dangling.c_str()), 0);
  rec.asked = 0;
  rec.answer = false;
  EXPECT_EQ(overwrite(dangling.c_str(), 0), 0);
  EXPECT_EQ(rec.asked, 1);
  // rec.answer is still false here, so the 1 cannot come from the handler.
  EXPECT_EQ(overwrite(tmp.path().c_str(), 0), 1);  // a folder is no file to overwrite
}

TEST_F(Questions, CheckForDupComparesExpandedNamesAndFiles) {
  testsupport::TempDir tmp;
  const std::string a = tmp.File("a.avi");
  testsupport::WriteBytes(a, "x");
  EXPECT_EQ(CheckForDup(a.c_str(), tmp.File("b.avi").c_str()), 1);
  EXPECT_EQ(rec.message, "");
  // The folder "sub" does not exist, so the system could not open this path. The match has to come
  // from working out "." and ".." in the text of the name.
  EXPECT_EQ(CheckForDup(a.c_str(), (tmp.path() + "/./sub/../a.avi").c_str()), 0);
  EXPECT_EQ(rec.message, "Output filename must be different than the input filename.");
  // A second name of the same file is the same file.
  rec.message.clear();
  // The two names stay different even when expanded, so only comparing the files themselves can
  // find this one.
  ASSERT_EQ(link(a.c_str(), tmp.File("hard.avi").c_str()), 0);
  EXPECT_EQ(CheckForDup(a.c_str(), tmp.File("hard.avi").c_str()), 0);
  EXPECT_TRUE(rec.error);
  // Names differing only in case are different files here.
  EXPECT_EQ(CheckForDup(a.c_str(), tmp.File("A.AVI").c_str()), 1);
}

TEST(AskOnTerminal, AnswersNoWithoutATerminal) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(in[1], "y\n", 2), 2);  // input that is no terminal is never read
  // Both the waiting "y" and the default of yes would give true. The false result shows that
  // neither counts without a terminal.
  EXPECT_FALSE(veld::platform::AskOnTerminal(in[0], out[1], "T", "Go on?", false, 1000));
  char said[128] = {};
  ASSERT_GT(read(out[0], said, sizeof said - 1), 0);
  EXPECT_NE(std::string(said).find("No"), std::string::npos);
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST(AskOnTerminal, ReadsAnswersFromATerminalAndGivesUp) {
  // The master end plays the keyboard and the slave end is the terminal the question reads from.
  // O_NOCTTY keeps it from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  int sink[2];
  ASSERT_EQ(pipe(sink), 0);
  // Each typed word goes against the default, so a reader that ignored it would fail. An empty
  // line takes the default, case does not matter, and "maybe" is passed over until the next line
  // answers.
  const struct {
    const char* typed;
    bool default_no;
    bool answer;
  } cases[] = {{"y\n", true, true}, {"No\n", false, false}, {"\n", false, true}, {"\n", true, false},
               {"maybe\nYES\n", true, true}};
  for (const auto& c : cases) {
    // Typed before the question is asked, so the prompt must not throw away input that is already
    // waiting.
    ASSERT_GT(write(master, c.typed, strlen(c.typed)), 0);
    EXPECT_EQ(veld::platform::AskOnTerminal(slave, sink[1], "", "Sure?", c.default_no, 5000), c.answer) << c.typed;
  }
  const auto start = std::chrono::steady_clock::now();
  // Running out of time means no, even though the default here is yes.
  EXPECT_FALSE(veld::platform::AskOnTerminal(slave, sink[1], "", "Sure?", false, 200));  // nobody answers
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  for (int fd : {master, slave, sink[0], sink[1]}) close(fd);
}

// Joins all arguments into one string, so a single comparison covers them. The data is taken by
// its size and needs no terminator.
intptr_t Receive(void* window, uintptr_t sender, uintptr_t tag, uint32_t size, const void* data, void* user) {
  auto* got = static_cast<std::string*>(user);
  *got = std::to_string(reinterpret_cast<uintptr_t>(window)) + ":" + std::to_string(sender) + ":" +
         std::to_string(tag) + ":" + std::string(static_cast<const char*>(data), size);
  return 77;
}

// The addresses of two ints serve as windows, since they are only compared and printed. An
// unregistered window gives 0, and the 77 shows that the receiver's own result is passed back. The
// tag 0x1234 appears as 4660 in decimal. Registering a null receiver removes the entry.
TEST(CopyData, ReachesRegisteredWindowsOnly) {
  int window_a = 0, window_b = 0;
  std::string got;
  EXPECT_EQ(CopyData(&window_a, 1, 0x1234, 3, "abc"), 0);
  veld::platform::CopyDataRegister(&window_a, Receive, &got);
  EXPECT_EQ(CopyData(&window_a, 5, 0x1234, 3, "abc"), 77);
  EXPECT_EQ(got, std::to_string(reinterpret_cast<uintptr_t>(&window_a)) + ":5:4660:abc");
  EXPECT_EQ(CopyData(&window_b, 5, 0x1234, 3, "abc"), 0);
  veld::platform::CopyDataRegister(&window_a, nullptr, nullptr);
  EXPECT_EQ(CopyData(&window_a, 5, 0x1234, 3, "abc"), 0);
}

}  // namespace
