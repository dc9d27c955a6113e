#include "os_log.h"

#include <filesystem>
#include <string>

#include "os_file.h"

namespace {

// A log found by searching the tree under the working directory once
// rewrote another program's log.zeblog: the log is where it is named, only.
std::string s_path;

}  // namespace

void LogUse(const char* path) {
    s_path.clear();
    if (!path || !*path) return;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    s_path = ec ? std::string(path) : absolute.string();
}

const char* LogPath() { return s_path.c_str(); }

bool LogOpen() {
    if (s_path.empty()) return false;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(s_path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    OsFile* f = os_fopen(s_path.c_str(), "w");
    if (!f) return false;
    os_fprintf(f, "===== Log On =====\n");
    os_fclose(f);
    return true;
}

void os_log_print_args(const char* format, const OsArg* args, std::size_t n) {
    if (s_path.empty()) return;
    // "a" never creates the file: without a log the entry is dropped.
    if (OsFile* f = os_fopen(s_path.c_str(), "a")) {
        os_fprintf_args(f, format, args, n);
        os_fclose(f);
    }
}
