#pragma once
// A private X server, child processes and window pictures for tests that
// run the program in a real window. Everything started here is ended by
// the destructors, whatever path the test takes.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts argv[0] (a path) in cwd with extra NAME=VALUE environment
    // entries; standard output and error go to the given files (empty: to
    // /dev/null). The child dies with the test process.
    bool Start(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
               const std::string& outPath, const std::string& errPath, std::string* error, int extraFd = -1);
    // Waits up to timeoutMs for the exit; true with the wait status (also
    // when Running already saw the exit).
    bool Wait(int timeoutMs, int* status);
    bool Running();
    void Kill();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// Xvfb on a display number it chooses itself (-displayfd).
class XvfbServer {
public:
    bool Start(int width, int height, int timeoutMs, std::string* error);
    const std::string& Display() const { return display_; }

private:
    ChildProcess process_;
    std::string display_;
};

struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// One Xlib connection to the test's display.
class XClient {
public:
    ~XClient();
    bool Open(const std::string& display);
    // The top-level window whose name is title, or 0.
    unsigned long FindWindow(const char* title);
    bool Capture(unsigned long window, WindowPicture* out);
    // Gives the window the keyboard focus, so injected keys reach it.
    void Focus(unsigned long window);

private:
    void* display_ = nullptr;
};

// Runs a program to its end (for xdotool); true when it exited with 0.
bool RunQuietly(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs);

// Milliseconds of a monotonic clock, for polling deadlines.
int64_t NowMs();
void SleepMs(int ms);
