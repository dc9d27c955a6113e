// Base of the tests that run the whole application on the headless host:
// each test works in its own temporary folder, left and removed at the end.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "EmulatorApp.h"
#include "HeadlessHost.h"
#include "os_log.h"

class HeadlessAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "zeb_app_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        LogUse((dir_ / "log.zeblog").c_str());
        host_ = std::make_unique<HeadlessHost>(5000);
        ASSERT_TRUE(host_->Ok());
    }

    void TearDown() override {
        app_.reset();
        host_.reset();
        LogUse(nullptr);
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path old_, dir_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<EmulatorApp> app_;
};
