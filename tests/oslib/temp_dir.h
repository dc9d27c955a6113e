/*
 * Provides a fixture that moves the process into its own new directory and back, with helpers to
 * write, read and probe files there.
 */
#pragma once
// Each test runs inside a fresh temporary working directory, removed after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        char pattern[] = "/tmp/zeb_oslib_XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern must be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        // With an error code, a failed removal does not throw.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static void Write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Exists(const std::string& path) {
        std::error_code ec;
        // The link itself is examined, so a dangling one still counts as existing.
        return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    }

    std::filesystem::path old_;
    std::string dir_;
};
