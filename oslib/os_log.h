#pragma once
// The engine's log file "log.zeblog", wherever the working directory tree
// holds it. Each entry reopens the file; nothing stays open between calls.
#include "os_format.h"

// Creates or truncates the log and writes its first line.
void LogOpen();

void os_log_print_args(const char* format, const OsArg* args, std::size_t n);

// Appends one entry, at most 255 characters; dropped when there is no log.
template <class... A>
void LogPrint(const char* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    os_log_print_args(format, list, sizeof...(A));
}
