#include "os_log.h"

#include "host_fs.h"
#include "os_string.h"

namespace {

// Where the log was found, and in which working directory. Walking the
// whole tree under the working directory for every entry stalled a game
// started from a large folder (seconds per entry from a home folder), so
// the walk is done again only when the working directory changes, when
// the log is not where it was found, or at LogOpen.
struct LogPlace {
    char cwd[kHostPathMax + 1] = "";
    char path[256] = "";
    bool known = false;
    bool missing = false;  // not found there either: entries are dropped
};
LogPlace s_place;

bool same_cwd() {
    char cwd[kHostPathMax + 1];
    return HostDir::Current(cwd, sizeof cwd) && os_strcmp(cwd, s_place.cwd) == 0;
}

void resolve() {
    if (!HostDir::Current(s_place.cwd, sizeof s_place.cwd)) s_place.cwd[0] = 0;
    os_strcpy(s_place.path, "log.zeblog");
    os_locate(s_place.path);
    s_place.known = true;
    s_place.missing = false;
}

OsFile* open_log(const char* mode) {
    if (!s_place.known || !same_cwd()) resolve();
    else if (s_place.missing) return nullptr;
    if (OsFile* f = os_fopen(s_place.path, mode)) return f;
    // Moved or removed since it was found: look once more.
    char before[256];
    os_strcpy(before, s_place.path);
    resolve();
    OsFile* f = os_strcmp(before, s_place.path) != 0 ? os_fopen(s_place.path, mode) : nullptr;
    s_place.missing = f == nullptr;
    return f;
}

}  // namespace

void LogOpen() {
    s_place.known = false;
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
