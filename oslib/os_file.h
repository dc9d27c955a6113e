#pragma once
// The system library's stream file API on the host's files. Paths are 8-bit,
// at most 255 characters, backslash as separator. There is no buffering: the
// position is the host's. Access is read or write, never both.
#include <cstddef>
#include <cstdint>

struct OsFile;  // opaque; none (nullptr) when an open fails
using os_fpos_t = std::int32_t;

constexpr int FILE_MODE_BINARY = 1;
constexpr int FILE_MODE_WRITE = 2;
constexpr int FILE_MODE_CREATE = 4;
constexpr int FILE_MODE_APPEND = 8;
constexpr int FILE_MODE_AT_END = 16;

// Mode letters: 'r' 't' nothing, 'b' binary, '+' write, 'w' write + create
// (truncating), 'a' write + at end of an existing file; any other letter fails.
OsFile* os_fopen(const char* path, const char* mode);
OsFile* os_freopen(const char* path, const char* mode, OsFile* f);
int os_fclose(OsFile* f);
// Byte counts, not element counts.
std::size_t os_fread(void* buffer, std::size_t size, std::size_t count, OsFile* f);
std::size_t os_fwrite(const void* buffer, std::size_t size, std::size_t count, OsFile* f);
std::size_t os_read(void* buffer, std::size_t bytes, OsFile* f);
std::size_t os_write(const void* buffer, std::size_t bytes, OsFile* f);
void* os_fread_block(void* buffer, std::size_t bytes, OsFile* f);
// The byte as a signed value; -1 when nothing could be read.
std::int8_t os_fgetc(OsFile* f);
int os_fputc(int c, OsFile* f);
int os_fputs(const char* text, OsFile* f);
// origin 0 start, 1 current, 2 end; always 0.
int os_fseek(OsFile* f, std::int32_t offset, int origin);
std::int32_t os_ftell(OsFile* f);
int os_fgetpos(OsFile* f, os_fpos_t* pos);
int os_fsetpos(OsFile* f, const os_fpos_t* pos);
int os_rewind(OsFile* f);
// 1 when the position is the end; the position is left alone.
int os_feof(OsFile* f);
int os_fflush(OsFile* f);
std::uint32_t os_fsize(OsFile* f);
int os_remove(const char* path);
int os_rename(const char* from, const char* to);

// Replaces the name in path (a 256-byte buffer) by the full path of the
// first file of that name under the working directory, if there is one.
char* os_locate(char* path);
// Depth-first, entries in bytewise name order; result needs 256 bytes.
bool os_find_file(const char* dir, const char* name, char* result);
// The path up to and including its last backslash; empty when there is
// none or it is the first character.
void os_dir_part(char* result, const char* path);

OsFile* os_wfopen(const char16_t* path, const char16_t* mode);
OsFile* os_wfreopen(const char16_t* path, const char16_t* mode, OsFile* f);
// One little-endian unit, zero-extended; 0xFFFF when fewer than two bytes remain.
int os_fgetwc(OsFile* f);
int os_fputwc(int c, OsFile* f);
void* os_wfread_block(void* buffer, std::size_t bytes, OsFile* f);
std::size_t os_fputws(const char16_t* text, OsFile* f);
int os_wremove(const char16_t* path);
int os_wrename(const char16_t* from, const char16_t* to);

// Wrappers used by texture loading.
OsFile* FileOpen(const char* path);
int FileClose(OsFile* f);
// The size, or -1; the position is left at 0.
std::int32_t FileSize(OsFile* f);
int FileRead(OsFile* f, void* buffer, std::size_t size, std::size_t count);
