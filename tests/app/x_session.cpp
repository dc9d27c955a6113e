/*
 * Starts and stops the processes a window test needs, and looks at windows through Xlib.
 * ChildProcess forks in Start and reaps in Wait or Running; both record the status and set pid_ to
 * -1, which turns a later Kill into a no-op. XvfbServer owns such a child and learns its display
 * number over a pipe, whose write end the child gets as descriptor 3. XClient must be opened on a
 * display before its other calls use the connection. RunQuietly wraps one whole child life in a
 * call.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

ChildProcess::~ChildProcess() { Kill(); }

// True means only that the fork worked. A failed setup step in the child shows up later as exit
// status 126 and a failed exec as 127, so callers learn of both through Wait.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env, const std::string& outPath, const std::string& errPath,
                         std::string* error, int extraFd) {
    // Everything the child needs is prepared before the fork: after it only
    // async-signal-safe calls run until exec.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envAll;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its equals sign, so DISPLAY= is replaced by DISPLAY=:5 but not by
        // DISPLAY2=x.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : env) replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced) envAll.push_back(entry);
    }
    envAll.insert(envAll.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // These pointers reach into envAll's strings, so envAll must not grow after this loop: a
    // reallocation would leave them dangling.
    for (std::string& e : envAll) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    const char* out = outPath.empty() ? "/dev/null" : outPath.c_str();
    const char* err = errPath.empty() ? "/dev/null" : errPath.c_str();
    const char* dir = cwd.empty() ? nullptr : cwd.c_str();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come; the changed
        // parent pid reveals that case.
        if (getppid() != parent) _exit(126);
        // A process group of its own lets Kill signal the child together with descendants that
        // stay in the group.
        setpgid(0, 0);
        const int outFd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int inFd = open("/dev/null", O_RDONLY);
        if (outFd < 0 || errFd < 0 || inFd < 0) _exit(126);
        if (extraFd >= 0) {
            // dup2 onto the same number does nothing and would leave close-on-exec set, so the
            // flag is cleared by hand; a real dup2 copy starts without it.
            if (extraFd == 3) fcntl(3, F_SETFD, 0);
            else dup2(extraFd, 3);
        }
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (dir && chdir(dir) != 0) _exit(126);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    exited_ = false;
    return true;
}

bool ChildProcess::Wait(int timeoutMs, int* status) {
    if (exited_) {
        if (status) *status = status_;
        return true;
    }
    if (pid_ < 0) return false;
    const int64_t end = NowMs() + timeoutMs;
    while (true) {
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            exited_ = true;
            status_ = st;
            if (status) *status = st;
            return true;
        }
        if (r < 0 && errno != EINTR) return false;
        if (NowMs() >= end) return false;
        SleepMs(20);
    }
}

bool ChildProcess::Running() {
    if (pid_ < 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        // The child is reaped here and the system may reuse its pid, so the pid is dropped; the
        // kept status lets a later Wait still answer.
        pid_ = -1;
        exited_ = true;
        status_ = st;
        return false;
    }
    return true;
}

void ChildProcess::Kill() {
    if (pid_ < 0) return;
    // Both the group and the pid are signalled, because the child may not have reached setpgid yet
    // and the group would not exist.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    if (Wait(3000, nullptr)) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    Wait(10000, nullptr);
}

bool XvfbServer::Start(int width, int height, int timeoutMs, std::string* error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const bool started = process_.Start({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                         "-noreset"},
                                        "", {}, "", "", error, fds[1]);
    // The parent's copy of the write end must go, or read would not report end of file after Xvfb
    // exits.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    const int64_t end = NowMs() + timeoutMs;
    // With a blocking read a silent Xvfb could hold the loop past its deadline.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (NowMs() < end) {
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            number.append(buf, static_cast<size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        } else if (n == 0 || !process_.Running()) {
            break;
        }
        SleepMs(50);
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        *error = "Xvfb did not report a display";
        process_.Kill();
        return false;
    }
    display_ = ":" + number;
    return true;
}

XClient::~XClient() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool XClient::Open(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    return display_ != nullptr;
}

namespace {

Window FindByName(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) {
            XWindowAttributes a;
            // An unmapped window with the right name is passed over, and the search goes on among
            // its children.
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = FindByName(d, children[i], title);
    if (children) XFree(children);
    return found;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

unsigned long XClient::FindWindow(const char* title) {
    Display* d = static_cast<Display*>(display_);
    // Xlib's default handler ends the process on an error. The replacement is process-wide and
    // stays in force for later calls.
    XSetErrorHandler(IgnoreXErrors);  // windows may vanish while we walk the tree
    return FindByName(d, DefaultRootWindow(d), title);
}

bool XClient::Capture(unsigned long window, WindowPicture* out) {
    Display* d = static_cast<Display*>(display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    out->width = a.width;
    out->height = a.height;
    out->pixels.resize(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            out->pixels[static_cast<size_t>(y) * a.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

void XClient::Focus(unsigned long window) {
    Display* d = static_cast<Display*>(display_);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    // XSync returns after the server has handled the request, so keys another client sends next
    // find the focus already moved.
    XSync(d, False);
}

bool RunQuietly(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs) {
    ChildProcess p;
    std::string error;
    if (!p.Start(argv, "", env, "", "", &error)) return false;
    int status = 0;
    // On a timeout the destructor of p kills the child.
    if (!p.Wait(timeoutMs, &status)) return false;
    // A death by signal is not an exit, so it counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
