/*
 * Lets a test drive the engine and then compare the exact order of callbacks. The engine calls the
 * overrides, each appends a line to a shared log, and optional hooks let the test act from inside
 * a frame. The fixture owns the host and hands out the context an application is built from.
 */
#pragma once
// A headless engine fixture: the host layer without a screen, the virtual
// clock, and an application that writes down what happens to it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "HeadlessHost.h"
#include "HostEntry.h"
#include "host_quit.h"
#include "host_time.h"
#include "host_ui.h"

class RecordingApp : public Engine {
public:
    explicit RecordingApp(const HostContext& context, std::vector<std::string>* sink = nullptr)
        : Engine(context), log(sink ? sink : &ownLog) {}
    // Runs while ownLog still exists, but only a caller's sink can be read after the application
    // is gone.
    ~RecordingApp() override { Note("destroyed"); }

    int Init() override {
        Note("Init");
        SetFrameRate(24);
        return initResult;
    }
    void Exit() override { Note("Exit"); }
    void Pause() override {
        Note("Pause");
        Engine::Pause();
    }
    void FrameStart() override { Note("FrameStart"); }
    void FrameEnd() override {
        Note("FrameEnd");
        // Called after the note, so anything the hook logs follows FrameEnd.
        if (onFrameEnd) onFrameEnd(*this);
    }
    void Logic() override { Note("Logic"); }
    void Update() override {
        Note("Update");
        updates++;
        if (onUpdate) onUpdate(*this);
    }
    void Render() override { Note("Render"); }
    void FocusChanged(bool focused) override { Note(focused ? "focus in" : "focus out"); }
    void FileDropped(const char* path) override { Note(std::string("drop ") + path); }

    void Note(const std::string& what) { log->push_back(what); }

    std::vector<std::string>* log;
    std::vector<std::string> ownLog;
    // Returned by Init, so a test must set it before the engine starts up.
    int initResult = 0;
    int updates = 0;
    std::function<void(RecordingApp&)> onUpdate;
    std::function<void(RecordingApp&)> onFrameEnd;
};

class HeadlessEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<HeadlessHost>(1000);
        ASSERT_TRUE(host->Ok());
        context = host->Context();
    }
    // Runs after the test body, so applications local to the body are destroyed before the host.
    void TearDown() override { host.reset(); }

    std::unique_ptr<HeadlessHost> host;
    HostContext context{};
};
