// TOVFile: a buffered file with 64-bit positions and a bit layer on top. One buffer serves
// reading and writing; bits are packed least significant bit first, multi-byte values are
// little-endian. A handle belongs to one thread at a time.
#pragma once
#include <cstdint>

enum : int32_t {
  TOVFILE_MODE_READ = 250,       // existing file, reading only
  TOVFILE_MODE_READWRITE = 251,  // existing file, reading and writing
};

enum : uint32_t { TOVFILE_NAME_SIZE = 260 };

struct TOVFile {
  int handle;                    // the open file; -1 once closed
  int32_t write_error;           // 1 after a write transferred fewer bytes than asked
  char name[TOVFILE_NAME_SIZE];  // the name given to open or create
  uint8_t* buffer;               // null until first use, or when running unbuffered
  uint32_t buffer_size;          // requested size (0 = unbuffered)
  uint32_t buffer_fill;          // reading: valid bytes; writing: capacity
  uint32_t buffer_index;         // reading: next unread byte; writing: bytes waiting
  uint64_t file_position;        // where the next disk transfer happens
  uint64_t known_size;           // size once learned; all bits set = not yet learned
  uint32_t bit_count;            // 0-7: bits taken from / waiting in the pending byte
  uint32_t pending_byte;         // the partly read or partly written byte
  int32_t mode;                  // 0 = buffer holds read data, 1 = data to write
};

extern "C" {

// Buffer sizes are taken as absolute values. Names of 260 bytes or more are refused.
TOVFile* TOVFileOpen(int32_t buffer_size, const char* name, int32_t mode);
TOVFile* TOVFileCreate(int32_t buffer_size, const char* name);
TOVFile* TOVFileCreateWithRead(int32_t buffer_size, const char* name);
void TOVFileClose(TOVFile* f);
void TOVFileFlush(TOVFile* f, int commit);

uint32_t TOVFileGetNB(TOVFile* f, void* dest, uint32_t count);
uint32_t TOVFileGet(TOVFile* f, void* dest, uint32_t count);
uint32_t TOVFileGet8(TOVFile* f);
uint32_t TOVFileGet16(TOVFile* f);
uint32_t TOVFileGet32(TOVFile* f);
uint32_t TOVFileGetBits(TOVFile* f, uint32_t bits);

uint32_t TOVFilePutNB(TOVFile* f, const void* src, uint32_t count);
uint32_t TOVFilePut(TOVFile* f, const void* src, uint32_t count);
void TOVFilePut8(TOVFile* f, uint32_t value);
void TOVFilePut16(TOVFile* f, uint32_t value);
void TOVFilePut32(TOVFile* f, uint32_t value);
void TOVFilePutBits(TOVFile* f, uint32_t value, uint32_t bits);

void TOVFileByteAlign(TOVFile* f);
void TOVFileAlign(TOVFile* f, uint32_t boundary);
uint32_t TOVFileBitPos(TOVFile* f);
uint64_t TOVFileGetPos(TOVFile* f);
uint64_t TOVFileSetPos(TOVFile* f, uint32_t low, uint32_t high);
uint64_t TOVFileSize(TOVFile* f);
int TOVFileAtEnd(TOVFile* f);
int TOVFileIsInBuffer(TOVFile* f, uint64_t position);

char* TOVFileGetLine(TOVFile* f, char* dest, uint32_t capacity);
// dest, when given, needs TOVFILE_NAME_SIZE bytes.
char* TOVFileGetName(TOVFile* f, char* dest);
uint32_t TOVFileGetTime(TOVFile* f);
void TOVFileSetTime(TOVFile* f, uint32_t time);
int TOVFileErase(const char* name);
int TOVFileRename(const char* new_name, const char* existing_name);

}
