#include "input/name_sequence.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_files.h"

namespace {

using input::NameSequence;
using input::SequenceMember;

std::vector<std::string> Walk(NameSequence* seq, size_t limit = 20) {
  std::vector<std::string> out;
  SequenceMember m;
  while (out.size() < limit && seq->Next(&m))
    out.push_back(m.name + " " + std::to_string(m.first) + "-" + std::to_string(m.last));
  return out;
}

TEST(NameSequence, NumberedNames) {
  EXPECT_EQ(NameSequence::NumberedName("f??.bmp", 5), "f05.bmp");
  EXPECT_EQ(NameSequence::NumberedName("f??.bmp", 1234), "f1234.bmp");
  EXPECT_EQ(NameSequence::NumberedName("a?b?", 42), "a4b2");
  EXPECT_EQ(NameSequence::NumberedName("a?b?", 123), "a12b3");
}

TEST(NameSequence, PatternRunsUpAndDownOnce) {
  NameSequence seq;
  seq.Start(nullptr, "frame??.bmp*5-7");
  EXPECT_EQ(Walk(&seq), (std::vector<std::string>{"frame05.bmp 0-0", "frame06.bmp 0-0", "frame07.bmp 0-0"}));
  seq.Start(nullptr, "frame??.bmp*7-5");
  EXPECT_EQ(Walk(&seq), (std::vector<std::string>{"frame07.bmp 0-0", "frame06.bmp 0-0", "frame05.bmp 0-0"}));
  // /S and /E select file numbers, shifted by the number of frame 1.
  seq.Start(nullptr, "f?.png*3 /S2 /E3");
  EXPECT_EQ(Walk(&seq), (std::vector<std::string>{"f4.png 0-0", "f5.png 0-0"}));
  // Without an end the run goes on (the open stops at the first member that fails).
  seq.Start(nullptr, "g??.tga");
  EXPECT_EQ(Walk(&seq, 3).size(), 3u);
}

TEST(NameSequence, ListLinesWithSwitchesCommentsAndRepeats) {
  const std::string dir = testsupport::MakeTempDir("seq");
  const std::string path = dir + "/clips.lst";
  std::ofstream(path) << "# a comment\n\nclip.avi /S10 /E20 /L3\r\nstill.bmp\nshot?.tga*1-2\n";
  TOVFile* f = TOVFileOpen(4096, path.c_str(), TOVFILE_MODE_READ);
  ASSERT_NE(f, nullptr);
  NameSequence seq;
  seq.Start(f, path);
  const std::vector<std::string> want{"clip.avi 10-20", "clip.avi 10-20", "clip.avi 10-20", "still.bmp 0-0",
                                      "shot1.tga 0-0",  "shot2.tga 0-0"};
  EXPECT_EQ(Walk(&seq), want);
  // The end rewinds the list: the next walk gives the same members.
  EXPECT_EQ(Walk(&seq), want);
  TOVFileClose(f);
}

}  // namespace
