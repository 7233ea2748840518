/*
 * Checks the byte-level side of TOVFile: opening, buffered reads and writes, seeking, alignment,
 * lines, file times, and the erase, rename and log helpers that take names. A handle has one
 * position shared by reading and writing, and the buffer must stay invisible except where a test
 * looks at it on purpose. Many tests therefore close the handle first and then compare the whole
 * file on disk, since written data may wait in the buffer until a flush or close.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filetime.h"
#include "tests/support/temp_files.h"
#include "util/log.h"
#include "util/tovfile.h"

namespace {

TEST(TovFile, OpenRefusesBadModesMissingFilesAndLongNames) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("f");
  testsupport::WriteBytes(name, "abc");
  EXPECT_EQ(TOVFileOpen(16, name.c_str(), 252), nullptr);
  EXPECT_EQ(TOVFileOpen(16, nullptr, TOVFILE_MODE_READ), nullptr);
  EXPECT_EQ(TOVFileOpen(16, tmp.File("missing").c_str(), TOVFILE_MODE_READ), nullptr);
  EXPECT_EQ(TOVFileOpen(16, tmp.path().c_str(), TOVFILE_MODE_READ), nullptr);
  const std::string long_name = tmp.path() + "/" + std::string(300, 'x');
  EXPECT_EQ(TOVFileCreate(16, long_name.c_str()), nullptr);

  // A negative size is accepted and its magnitude becomes the buffer size, here 16.
  TOVFile* f = TOVFileOpen(-16, name.c_str(), TOVFILE_MODE_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->buffer_size, 16u);
  char copy[TOVFILE_NAME_SIZE];
  EXPECT_STREQ(TOVFileGetName(f, copy), name.c_str());
  EXPECT_STREQ(copy, name.c_str());
  TOVFileClose(f);
}

// A handle of -1 marks a file that is not open. Reads and queries give 0 or null, while the end
// test gives 1, so a loop that reads until the end stops at once.
TEST(TovFile, ClosedHandleGivesZeros) {
  TOVFile closed{};
  closed.handle = -1;
  char buf[4];
  EXPECT_EQ(TOVFileGetNB(&closed, buf, 4), 0u);
  EXPECT_EQ(TOVFilePutNB(&closed, buf, 4), 0u);
  EXPECT_EQ(TOVFileGetBits(&closed, 7), 0u);
  EXPECT_EQ(TOVFileGetPos(&closed), 0u);
  EXPECT_EQ(TOVFileSize(&closed), 0u);
  EXPECT_EQ(TOVFileAtEnd(&closed), 1);
  EXPECT_EQ(TOVFileGetName(&closed, nullptr), nullptr);
  EXPECT_EQ(TOVFileGetTime(&closed), 0u);
  TOVFilePutBits(&closed, 1, 1);
  TOVFileFlush(&closed, 1);
  EXPECT_EQ(TOVFileGetPos(nullptr), 0u);
}

TEST(TovFile, ReadsAfterWritesSeeTheWrittenBytes) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("rw");
  for (int32_t size : {0, 4, 1024}) {
    TOVFile* f = TOVFileCreateWithRead(size, name.c_str());
    ASSERT_NE(f, nullptr);
    TOVFilePutNB(f, "hello world", 11);
    // The size has to include bytes still waiting in the buffer: with 1024 bytes of buffer the 11
    // written ones need not be on disk yet.
    EXPECT_EQ(TOVFileSize(f), 11u);
    TOVFileSetPos(f, 6, 0);
    char buf[8] = {};
    EXPECT_EQ(TOVFileGetNB(f, buf, 5), 5u);
    EXPECT_STREQ(buf, "world");
    TOVFileSetPos(f, 0, 0);
    // With a buffer, this read may fetch more than one byte from the file. The write that follows
    // must still land at offset 1, right after the 'h', and not where the read-ahead ended.
    EXPECT_EQ(TOVFileGet8(f), uint32_t('h'));
    TOVFilePutNB(f, "E", 1);  // written where reading stopped
    EXPECT_EQ(TOVFileGetPos(f), 2u);
    EXPECT_EQ(TOVFileAtEnd(f), 0);
    TOVFileSetPos(f, 11, 0);
    EXPECT_EQ(TOVFileAtEnd(f), 1);
    EXPECT_EQ(TOVFileGetNB(f, buf, 4), 0u);
    TOVFileClose(f);
    EXPECT_EQ(testsupport::ReadBytes(name), "hEllo world") << size;
  }
}

TEST(TovFile, LargeReadsBypassTheBufferAndKeepPositionsRight) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("big");
  std::string data;
  // The values repeat only after 256 bytes, because 7 is odd. A read shifted by fewer bytes than
  // that cannot match by chance.
  for (int i = 0; i < 300; ++i) data.push_back(char(i * 7));
  testsupport::WriteBytes(name, data);
  TOVFile* f = TOVFileOpen(16, name.c_str(), TOVFILE_MODE_READ);
  char buf[300];
  EXPECT_EQ(TOVFileGetNB(f, buf, 3), 3u);
  // Starts with what the 16-byte buffer still holds after the first 3 bytes and takes the rest
  // from the file, so both parts have to join without a gap or an overlap.
  EXPECT_EQ(TOVFileGetNB(f, buf + 3, 200), 200u);
  EXPECT_EQ(std::string(buf, 203), data.substr(0, 203));
  EXPECT_EQ(TOVFileGetPos(f), 203u);
  EXPECT_EQ(TOVFileIsInBuffer(f, 5), 0);
  TOVFileSetPos(f, 5, 0);
  EXPECT_EQ(TOVFileGet8(f), uint32_t(uint8_t(data[5])));
  // The position is 6 after the single byte at offset 5, which leaves 300 - 6 = 294 bytes.
  EXPECT_EQ(TOVFileGetNB(f, buf, 300), 294u);  // short at the end
  EXPECT_EQ(std::string(buf, 294), data.substr(6));
  TOVFileClose(f);
}

TEST(TovFile, SetPosInsideTheReadBufferDoesNotTouchTheDisk) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("buffered");
  testsupport::WriteBytes(name, "0123456789abcdef");
  TOVFile* f = TOVFileOpen(64, name.c_str(), TOVFILE_MODE_READ);
  EXPECT_EQ(TOVFileGet8(f), uint32_t('0'));
  EXPECT_EQ(TOVFileIsInBuffer(f, 2), 1);
  EXPECT_EQ(TOVFileIsInBuffer(f, 16), 0);
  // Change the file behind the handle's back: the buffered bytes must still be served.
  const int fd = open(name.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, "XYZ", 3, 2), 3);
  close(fd);
  EXPECT_EQ(TOVFileSetPos(f, 2, 0), 1u);
  EXPECT_EQ(TOVFileGet8(f), uint32_t('2'));
  // The third argument is the upper half of the 64-bit position, so this moves to 1 << 32. Coming
  // back to offset 2 then has to read the disk again and finds the changed byte.
  TOVFileSetPos(f, 0, 1);  // far away: the buffer is dropped
  EXPECT_EQ(TOVFileGetPos(f), 1ull << 32);
  TOVFileSetPos(f, 2, 0);
  EXPECT_EQ(TOVFileGet8(f), uint32_t('X'));
  TOVFileClose(f);
}

TEST(TovFile, AlignExtendsWithZerosOrMovesWithinTheFile) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("align");
  TOVFile* f = TOVFileCreate(8, name.c_str());
  const std::string ones(24, '\x11');
  TOVFilePutNB(f, ones.data(), 24);
  TOVFileSetPos(f, 20, 0);
  // Goes from 20 to 32, the next multiple of 16. Bytes 20 to 23 exist and keep their contents;
  // only 24 to 31, past the old end, are added as zeros.
  TOVFileAlign(f, 16);
  EXPECT_EQ(TOVFileGetPos(f), 32u);
  TOVFileSetPos(f, 3, 0);
  TOVFilePutBits(f, 1, 1);
  TOVFileAlign(f, 4);  // pads the pending bit, then stays inside the file
  EXPECT_EQ(TOVFileGetPos(f), 4u);
  TOVFileAlign(f, 4);
  EXPECT_EQ(TOVFileGetPos(f), 4u);
  TOVFileAlign(f, 0);
  TOVFileClose(f);
  // The single bit became the whole byte 01 at offset 3. The total is 3 + 1 + 20 + 8 = 32 bytes.
  EXPECT_EQ(testsupport::ReadBytes(name), std::string(3, '\x11') + '\x01' + std::string(20, '\x11') + std::string(8, '\0'));
}

TEST(TovFile, ShortWritesSetTheErrorFlag) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("ro");
  testsupport::WriteBytes(name, "data");
  TOVFile* f = TOVFileOpen(16, name.c_str(), TOVFILE_MODE_READ);
  // Two bytes fit into the buffer, so the put itself reports nothing. The error shows only when
  // the flush tries to write to a file opened for reading.
  TOVFilePutNB(f, "xy", 2);
  EXPECT_EQ(f->write_error, 0);
  TOVFileFlush(f, 0);
  EXPECT_EQ(f->write_error, 1);
  TOVFileClose(f);
  EXPECT_EQ(testsupport::ReadBytes(name), "data");
}

TEST(TovFile, Lines) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("lines");
  testsupport::WriteBytes(name, "one\r\ntwo\n\nabcdefg\nlast");
  TOVFile* f = TOVFileOpen(5, name.c_str(), TOVFILE_MODE_READ);
  char line[64];
  // The capacity includes the terminator, so 4 leaves room for three characters, and the rest of a
  // long line comes with the next calls: "abc", "def", "g". An empty line and the end of the file
  // both give "". The 5-byte buffer makes lines span refills.
  const struct {
    uint32_t capacity;
    const char* text;
  } want[] = {{64, "one"}, {64, "two"}, {64, ""}, {4, "abc"}, {4, "def"}, {64, "g"}, {64, "last"}, {64, ""}};
  for (const auto& w : want) EXPECT_STREQ(TOVFileGetLine(f, line, w.capacity), w.text);
  EXPECT_STREQ(TOVFileGetLine(f, line, 1), "");
  line[0] = 'z';
  TOVFileGetLine(f, line, 0);  // no room even for the terminator: untouched
  EXPECT_EQ(line[0], 'z');
  TOVFileClose(f);
}

// The new name comes first in TOVFileRename and the old name second, as the last successful call
// shows: b then holds "A". Both helpers return 0 on success and 1 when the file to act on is
// missing; 2 stands for an existing target, or for a folder given to erase.
TEST(TovFile, EraseAndRename) {
  testsupport::TempDir tmp;
  const std::string a = tmp.File("a"), b = tmp.File("b");
  EXPECT_EQ(TOVFileErase(a.c_str()), 1);
  EXPECT_EQ(TOVFileRename(b.c_str(), a.c_str()), 1);
  testsupport::WriteBytes(a, "A");
  testsupport::WriteBytes(b, "B");
  EXPECT_EQ(TOVFileRename(b.c_str(), a.c_str()), 2);  // never replaces an existing file
  EXPECT_EQ(testsupport::ReadBytes(b), "B");
  EXPECT_EQ(TOVFileErase(b.c_str()), 0);
  EXPECT_EQ(TOVFileRename(b.c_str(), a.c_str()), 0);
  EXPECT_EQ(testsupport::ReadBytes(b), "A");
  EXPECT_EQ(TOVFileErase(tmp.path().c_str()), 2);
}

TEST(TovFile, TimesAreUpperHalvesOf100nsTicksSince1601) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("t");
  TOVFile* f = TOVFileCreate(16, name.c_str());
  TOVFilePutNB(f, "x", 1);
  // Keeps the upper 32 bits of the tick count, so one step is 2^32 * 100 ns, about 429.5 seconds.
  // The lower half reads back as 0.
  const uint32_t stamp = uint32_t((veld::platform::kTicksTo1970 + 1500000000ull * 10000000ull) >> 32);
  TOVFileSetTime(f, stamp);
  EXPECT_EQ(TOVFileGetTime(f), stamp);
  TOVFileClose(f);
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1);  // pending data was flushed before the time was set
  EXPECT_EQ(veld::platform::TicksFromTimespec(st.st_mtim), uint64_t(stamp) << 32);
}

// The first call creates the file and the second adds to it without a separator. A name in a
// missing folder is dropped without any report to the caller.
TEST(TovFile, LogStringAppends) {
  testsupport::TempDir tmp;
  const std::string name = tmp.File("log.txt");
  LogString(name.c_str(), "first\n");
  LogString(name.c_str(), "second");
  LogString(tmp.File("no/such/dir").c_str(), "lost");
  EXPECT_EQ(testsupport::ReadBytes(name), "first\nsecond");
}

}  // namespace
