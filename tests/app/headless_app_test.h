// Base of the tests that run the whole application on the headless host:
// each test works in its own temporary folder, left and removed at the end.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "EmulatorApp.h"
#include "HeadlessHost.h"
#include "Input.h"
#include "host_keys.h"
#include "os_log.h"

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

    // Writes zebwin.ini in the test's folder and has the application read it.
    void UseConfig(const std::string& text) {
        std::ofstream(dir_ / "zebwin.ini") << text;
        app_->SetConfigPath((dir_ / "zebwin.ini").string());
    }

    // Keys as the host hands them to the application.
    void Press(uint32_t vk) {
        app_->input->KeyDown(MapHostKey(vk));
        app_->input->HostKeyDown(vk);
    }
    void Release(uint32_t vk) {
        app_->input->KeyUp(MapHostKey(vk));
        app_->input->HostKeyUp(vk);
    }

    // One engine frame's update, one console frame after the last one;
    // the edge bits end with it as at the end of an engine frame.
    void Update() {
        app_->RunFramesAt(app_->LastRunTime() + kConsoleFrameUs);
        app_->input->EndFrame();
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) Update();
    }

    std::filesystem::path old_, dir_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<EmulatorApp> app_;
};
