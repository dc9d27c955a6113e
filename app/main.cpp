/*
 * Turns the command line into help text, version text, a timed benchmark or a windowed game.
 * Options are parsed and checked first, and help and version are answered before main loads the
 * link settings or picks a log. Both running modes then give WinMain a createApp callback that
 * builds an EmulatorApp and hands it the chosen options. The audio options are shared by pointer,
 * so a failure recorded in them during the run still decides the exit status.
 */
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "AppOptions.h"
#include "CommandLine.h"
#include "EmulatorApp.h"
#include "HostEntry.h"
#include "SaveStore.h"
#include "os_log.h"

namespace {

constexpr double kConsoleFps = 1000000.0 / kConsoleFrameUs;

const char* const kControls =
    "\n"
    "The cartridge may be packed in a .zip, .7z or .gz: its first .ws or .wsc plays.\n"
    "Console buttons: arrow keys = X pad, W/D/S/A = Y pad, 0 = A, 1 = B, Escape = START.\n"
    "Also X = A, Z = B; game controllers: D-pad or left stick = X pad, right stick = Y pad,\n"
    "  south = A, east = B, start. A game held vertically steers with the Y pad: the\n"
    "  arrows and the D-pad keep steering, W/D/S/A work its X pad buttons.\n"
    "Hot keys: 3 / 4 = 10 more / fewer CPU cycles per line (16 to 1024), 9 (held a second) = quit,\n"
    "  M = mute, P = pause, Tab (held) = fast-forward, . = one frame while paused,\n"
    "  R = turn the picture, F11 or Alt+Enter = fullscreen, F12 = screenshot.\n"
    "$XDG_CONFIG_HOME/zebwin/zebwin.ini: [keyboard] and [controller] keys; [settings] model,\n"
    "  fast_forward_toggle (Tab switches), integer_scale, owner_name, owner_birthday\n"
    "  (YYYY-MM-DD), owner_sex (male, female), owner_blood_type (A, B, O, AB),\n"
    "  rewind_seconds, run_ahead, lcd_ghosting (yes, no).\n"
    "Rewind: hold Backspace (controller: left shoulder) to run the game backwards;\n"
    "  while paused, each press steps one frame back.\n"
    "Save states: F5 = save to the slot, F7 = load it, F6 / F8 = slot down / up (0-9).\n"
    "Link cable: one zebwin runs with --link-listen PORT, the other with --link HOST:PORT.\n"
    "The log: --log FILE, by default $XDG_STATE_HOME/zebwin/log.zeblog (~/.local/state/zebwin/).\n";

// One line, as every failure the user sees; --help has the rest.
int UsageError(const std::string& why) {
    std::fprintf(stderr, "zebwin: %s (zebwin --help lists the options)\n", why.c_str());
    return 2;
}

// Console frames flat out on the headless host, timed on the real clock.
int RunBenchmark(HostInstance* instance, int64_t frames, bool drawEveryFrame, const std::string& rom,
                 AudioOptions* audio, const TimelineOptions& timeline) {
    instance->backend = HostBackend::Headless;
    instance->frameLimit = -1;
    // The rom string is captured by reference and must outlive the WinMain call below; the
    // timeline options are copied.
    instance->createApp = [frames, drawEveryFrame, &rom, audio, timeline](const HostContext& context) -> Engine* {
        // Without memory the host gets a null engine instead of an exception passing through
        // WinMain.
        EmulatorApp* app = new (std::nothrow) EmulatorApp(context);
        if (!app) return nullptr;
        if (!rom.empty()) app->SetRomPath(rom.c_str());
        app->SetAudioOptions(audio);
        app->SetTimelineOptions(timeline);
        app->SetFlatOut(static_cast<uint64_t>(frames), drawEveryFrame);
        return app;
    };
    const auto start = std::chrono::steady_clock::now();
    const int code = WinMain(instance, nullptr, "", 1);
    // The interval spans the whole WinMain call, so making the application and shutting it down
    // count too. More frames make that share smaller.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) return code;
    if (audio->failed) return 1;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // For example, 7547 frames in 10 s give 754.7 frames per second, about ten times the console's
    // speed.
    const double fps = static_cast<double>(frames) / seconds;
    // On a shared machine the clock also counts the time others had the
    // processor; the process's own processor time does not.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("zebwin benchmark: %lld console frames in %.3f s\n", static_cast<long long>(frames), seconds);
    std::printf("  %.1f console frames per second, %.1f x the console's %.2f\n", fps, fps / kConsoleFps,
                kConsoleFps);
    // A very short run can report no processor time at all, and the division would then have no
    // meaning.
    if (cpu > 0)
        std::printf("  %.1f x on the %.3f s of processor time it used\n", static_cast<double>(frames) / cpu / kConsoleFps,
                    cpu);
    // Linux gives ru_maxrss in kilobytes, so one division by 1024 yields MiB.
    std::printf("  peak resident memory %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

// The window at --scale N, or at the largest scale the desktop has room
// for, kept on the desktop.
void PlaceScaledWindow(int asked) {
    // The engine's size before scaling; each scale step adds this much again in both directions.
    const int w1 = HostEntry::screenWidth, h1 = HostEntry::screenHeight;
    HostRect desk;
    // When the desktop's area is unknown, the asked scale is used unchecked and the window stays
    // at the fixed position below.
    const bool known = HostUi::DesktopArea(HostEntry::mainWindow, &desk);
    const int scale =
        known ? ScaleThatFits(asked, w1, h1, desk.right - desk.left, desk.bottom - desk.top) : asked;
    if (scale < asked)
        std::fprintf(stderr, "zebwin: --scale %d does not fit the %d x %d screen; using %d\n", asked,
                     desk.right - desk.left, desk.bottom - desk.top, scale);
    const int w = w1 * scale, h = h1 * scale;
    int x = 400, y = 300;
    if (known) {
        // On a desktop 1920 wide, a 1600 wide window moves from x 400 to 320 so that its right
        // edge fits. The left limit is applied last, so it wins if the window is wider than the
        // desktop.
        x = std::max<int>(desk.left, std::min<int>(x, desk.right - w));
        y = std::max<int>(desk.top, std::min<int>(y, desk.bottom - h));
    }
    HostUi::MoveWindow(HostEntry::mainWindow, x, y, w, h);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine commandLine;
    HostOptions host;
    AppOptions app;
    host.Register(&commandLine);
    app.Register(&commandLine);
    std::string error;
    // The checks stop at the first failure, so the error text belongs to the step that failed.
    if (!commandLine.Parse(argc, argv, &error) || !CheckPositional(commandLine.positional, &error) ||
        !app.Check(&error))
        return UsageError(error);
    // Answered before the settings are loaded, so a faulty settings file cannot keep the user from
    // reading the help.
    if (host.help) {
        std::fputs(commandLine.Help("zebwin", "[cartridge]").c_str(), stdout);
        std::fputs(kControls, stdout);
        return 0;
    }
    if (app.version) {
        std::fputs(AppVersionText(), stdout);
        return 0;
    }
    std::vector<std::string> settingProblems;
    // Problems in the settings file are only printed, each with the file's path, and the start
    // goes on.
    app.link.LoadSettings(ConfigFilePath(), &settingProblems);
    for (const std::string& p : settingProblems)
        std::fprintf(stderr, "zebwin: %s: %s\n", ConfigFilePath().c_str(), p.c_str());
    // The link options are checked after the settings are loaded, because the file can contribute
    // to them as well as the command line.
    if (!app.link.Check(&error)) return UsageError(error);
    HostInstance instance;
    if (!host.Apply(&instance, &error)) return UsageError(error);
    const std::string log = app.logPath.empty() ? DefaultLogPath() : app.logPath;
    // A missing log path is no error: the user is told once and the program runs on.
    if (log.empty()) std::fprintf(stderr, "zebwin: no log is written (HOME is not set; use --log FILE)\n");
    LogUse(log.c_str());
    app.Apply(&instance);
    const std::string rom = commandLine.positional.empty() ? std::string() : commandLine.positional[0];
    // The benchmark leaves here, so the save folders, link options, play options and window scale
    // set up below do not apply to it.
    if (app.benchmark > 0)
        return RunBenchmark(&instance, app.benchmark, app.drawEveryFrame, rom, &app.audio, app.timeline);

    // The callback refers to main's own app and rom, which live until WinMain has returned.
    instance.createApp = [&app, &rom](const HostContext& context) -> Engine* {
        EmulatorApp* emulator = new (std::nothrow) EmulatorApp(context);
        if (!emulator) return nullptr;
        if (!rom.empty()) emulator->SetRomPath(rom.c_str());
        emulator->SetEngineRate(app.fps);
        emulator->SetPlayOptions(app.play);
        emulator->SetConfigPath(ConfigFilePath());
        emulator->SetSaveFolders(app.saveDir, app.stateDir);
        emulator->SetAudioOptions(&app.audio);
        emulator->SetTimelineOptions(app.timeline);
        emulator->SetLinkOptions(app.link);
        emulator->SetFrameHashes(app.frameHashes);
        // The engine's screen stays 320 x 240; the window shows it scaled.
        if (app.scale > 1) PlaceScaledWindow(app.scale);
        return emulator;
    };
    const int code = WinMain(&instance, nullptr, "", 1);
    // A failed audio output turns a successful run into status 1; a non-zero code from WinMain is
    // kept as it is.
    return code == 0 && app.audio.failed ? 1 : code;
}
