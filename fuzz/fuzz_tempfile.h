// A private temporary directory whose files a harness rewrites for every
// input; it goes, with the files written through it, when the process ends
// normally.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

class FuzzTempDir {
public:
    FuzzTempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zebfuzz.XXXXXX";
        if (mkdtemp(&tmpl[0])) dir_ = tmpl;
    }
    ~FuzzTempDir() {
        if (dir_.empty()) return;
        for (const std::string& name : names_) std::remove(Path(name.c_str()).c_str());
        rmdir(dir_.c_str());
    }
    FuzzTempDir(const FuzzTempDir&) = delete;
    FuzzTempDir& operator=(const FuzzTempDir&) = delete;

    // False when the directory could not be made or the write fell short.
    bool Write(const char* name, const uint8_t* data, size_t size) {
        if (dir_.empty()) return false;
        names_.insert(name);
        FILE* f = std::fopen(Path(name).c_str(), "wb");
        if (!f) return false;
        const bool whole = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && whole;
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
    std::set<std::string> names_;
};
