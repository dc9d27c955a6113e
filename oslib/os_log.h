#pragma once
// The engine's log file. The program names it (LogUse) before LogOpen; no
// other file is ever looked for, truncated or written, and without a name
// there is no log. Each entry reopens the file; nothing stays open between
// calls.
#include "os_format.h"

// The log's path, made absolute now; null or empty: no log. An engine
// path: at most 255 characters.
void LogUse(const char* path);
// The path LogUse set, or "".
const char* LogPath();

// Creates or truncates the log, with the folders it needs, and writes its
// first line. False when there is no log to write.
bool LogOpen();

void os_log_print_args(const char* format, const OsArg* args, std::size_t n);

// Appends one entry, at most 255 characters; dropped when there is no log.
template <class... A>
void LogPrint(const char* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    os_log_print_args(format, list, sizeof...(A));
}
