#include "os_log.h"

namespace {

OsFile* open_log(const char* mode) {
    char path[256] = "log.zeblog";
    os_locate(path);
    return os_fopen(path, mode);
}

}  // namespace

void LogOpen() {
    if (OsFile* f = open_log("w")) {
        os_fprintf(f, "===== Log On =====\n");
        os_fclose(f);
    }
}

void os_log_print_args(const char* format, const OsArg* args, std::size_t n) {
    // "a" never creates the file: without a log the entry is dropped.
    if (OsFile* f = open_log("a")) {
        os_fprintf_args(f, format, args, n);
        os_fclose(f);
    }
}
