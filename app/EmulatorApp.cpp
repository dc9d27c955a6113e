#include "EmulatorApp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Archive.h"
#include "Draw2D.h"
#include "Ghosting.h"
#include "HostEntry.h"
#include "Input.h"
#include "OwnerProfile.h"
#include "Picture.h"
#include "os_log.h"
#include "os_sys.h"
#include "ws.h"

namespace {

void LogFromCore(void*, const char* text) { LogPrint("%s", text); }

// Why a cartridge cannot be read, as far as the file tells; empty when the
// file looks fine.
std::string LoadProblem(const std::string& path) {
    if (path.empty()) return "no file named";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
    else return std::strerror(errno);
    if (path.size() > 255) return "the path is longer than 255 characters";
    return "";
}

// "dir/game.zip" for the engine's ".\dir\game.zip" too.
std::string HostPath(const char* enginePath) {
    std::string path = enginePath ? enginePath : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

std::string CartridgeFileName(const char* enginePath) {
    const std::string path = enginePath ? enginePath : "";
    return path.substr(path.find_last_of("/\\") + 1);
}

EmulatorApp::EmulatorApp(const HostContext& context) : Engine(context) {
    if (!LogOpen() && *LogPath()) std::fprintf(stderr, "zebwin: cannot write the log %s; playing without it\n", LogPath());
    LogPrint("INICIANDO....\n");
    draw->Clear(255, 255, 255);
    started = 0;
    rotated = 0;
    colorScheme = 0;
    romPath = kBuiltInRom;
    texture = new Texture();
    destRect = Rect{0, 0, 320, 240};
}

// Freed here rather than left to the process end, so that an application
// made and destroyed in one process (tests, tools) leaks nothing.
EmulatorApp::~EmulatorApp() {
    StopSound();
    Exit();
    if (draw) draw->SetTexture(nullptr);
    delete texture;
    texture = nullptr;
}

void EmulatorApp::Exit() {
    StopLink();
    saves.Exit();
    PlatformExit();
}

int EmulatorApp::Init() {
    PlatformInit();
    SetFrameRate(engineRate);
    colorScheme = 0;
    LogPrint("ws_rom_path rom:  %s \n", romPath);
    WsCallbacks callbacks;
    callbacks.log = LogFromCore;
    callbacks.user = &audioSync;
    callbacks.audio = AudioSync::FromCore;
    callbacks.serial = LinkSession::ByteSent;
    callbacks.serial_user = &link;
    ws_set_callbacks(callbacks);
    LoadConfig();
    CartridgeImage image;
    std::string why;
    if (!ReadCartridge(romPath, &image, &why) || !PowerOn(image, romPath, &why)) {
        // The log has the loader's lines; the user also gets one line and,
        // through LoadFailed, a nonzero exit code.
        LogPrint("Error: cannot load %s\n", romPath);
        const bool builtIn = std::strcmp(romPath, kBuiltInRom) == 0;
        ReportLoadFailure(romPath, why,
                          builtIn ? " (no cartridge was named: ./run.sh plays the demo, or run zebwin GAME.ws)" : "");
        loadFailed = true;
        // A player started from the desktop sees why before the window goes.
        if (HostUi::Backend() == HostBackend::Headless) {
            Quit();
            os_quit(1);  // the quit message carries the failure out as the exit code
        }
        return 0;
    }
    LogPrint("ws_init rom:  %s \n", romPath);
    StartMachine();
    StartPlay(true);
    if (!StartLink() || !StartFrameHashes()) {
        Quit();
        os_quit(1);
        return 0;
    }
    if (!StartSound()) {
        Quit();
        os_quit(1);
    }
    return 0;
}

void EmulatorApp::ReportLoadFailure(const char* path, const std::string& why, const char* hint) {
    std::fprintf(stderr, "zebwin: cannot load cartridge %s: %s%s\n", path, why.c_str(), hint);
    LogPrint("cannot load cartridge %s: %s\n", path, why.c_str());
    Message("cannot load " + CartridgeFileName(path) + ": " + why, kProblemMessageUs);
}

bool EmulatorApp::ReadCartridge(const char* path, CartridgeImage* image, std::string* why) {
    LogPrint("Loading rom:  %s \n", path);
    const std::string file = HostPath(path);
    *why = LoadProblem(file);
    if (why->empty() && !ReadCartridgeFile(file, image, why)) {
        // The archive's reasons start with its name, which the line has.
        const std::string name = file.substr(file.find_last_of('/') + 1) + ": ";
        if (why->compare(0, name.size(), name) == 0) why->erase(0, name.size());
    }
    if (!why->empty()) return false;
    const std::string what = image->member.empty() ? "" : image->member + " is ";
    if (image->bytes.size() < 10) {
        *why = what + "too small for a cartridge (" + std::to_string(image->bytes.size()) + " bytes)";
        return false;
    }
    if (image->bytes.size() > UINT32_MAX) {
        *why = what + "too large for a cartridge";
        return false;
    }
    if (!image->member.empty())
        LogPrint("archive: playing %s, the first of %d cartridge%s in %s\n", image->member.c_str(),
                 image->memberCount, image->memberCount == 1 ? "" : "s", path);
    LogPrint("Loaded rom:  %s \n", path);
    return true;
}

int EmulatorApp::Model() const {
    if (play.model >= 0) return play.model;
    return settings.model >= 0 ? settings.model : WS_MODEL_COLOR;
}

bool EmulatorApp::PowerOn(const CartridgeImage& image, const char* shownPath, std::string* why) {
    const int model = Model();
    const WsCartHeader header = ws_parse_header(image.bytes.data() + image.bytes.size() - 10);
    if (model == WS_MODEL_MONO && (header.color_flag & 1)) {
        const std::string path = HostPath(shownPath);
        const std::string name = image.member.empty() ? path.substr(path.find_last_of('/') + 1) : image.member;
        std::fprintf(stderr, "zebwin: %s is made for the WonderSwan Color; the mono console (model mono) runs it as "
                     "a mono console would\n", name.c_str());
        LogPrint("model: mono, for a cartridge with the colour flag\n");
    }
    if (!ws_load(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), model)) {
        *why = "not enough memory";
        return false;
    }
    return true;
}

void EmulatorApp::StartMachine() {
    rotated = ws_rom_is_rotated();
    started = 1;
    ws_set_color_scheme(colorScheme);
    ws_reset();
    RestartTimeline();
    std::memset(frameBuffer, 0, sizeof frameBuffer);
    saves.Start(romPath);
    // Over what the console's EEPROM file holds: the profile is the player's.
    const WsMemoryView eeprom = ws_console_eeprom();
    if (WriteOwnerProfile(settings.owner, eeprom.data, eeprom.size))
        LogPrint("owner: %s\n", OwnerNameText(eeprom.data, eeprom.size).c_str());
    frameCount = 0;
    framesDue = 0;
    timeRemainder = 0;
    lastRunTime = os_time_us();
}

void EmulatorApp::RunFrames() { RunFramesAt(os_time_us()); }

void EmulatorApp::RunFramesAt(uint32_t now) {
    if (!started) {
        if (loadFailed && !quitting && MessageAt(now).empty()) {
            quitting = true;
            Quit();
            os_quit(1);
        }
        return;
    }
    if (quitting) return;
    updateUs = now;
    SoundKeys();
    PollHotKeys();
    QuitKey(now);
    if (quitting) return;
    buttonsSeen |= HeldButtons();
    if (link.Enabled()) {
        link.Poll();
        ShowLinkNews();
    }
    // Fast-forward outruns the device: the clock paces it and its samples
    // are left out of the device's queue. Rewinding is silent: the clock too.
    audioSync.SetFastForward(fastForward);
    const bool soundPaced = audioSync.Paced() && !fastForward && !rewinding;

    // The console's own rate: whole frames owed since lastRunTime, 13,250 us
    // each unless the game changed the frame's length (port 0x16). The
    // difference is taken in 32 bits so it survives the clock's wrap; a
    // clock that went back re-anchors instead of owing four billion
    // microseconds.
    const int32_t diff = static_cast<int32_t>(now - lastRunTime);
    if (diff < 0) lastRunTime = now;
    const uint64_t elapsed = diff < 0 ? 0 : static_cast<uint64_t>(diff);
    const uint32_t frameUs = static_cast<uint32_t>(uint64_t(ws_frame_lines()) * WS_CYCLES_PER_LINE * 1000000 / WS_CPU_HZ);
    uint64_t owed = elapsed / frameUs;
    const bool flatOut = flatOutFrames > 0;
    if (flatOut) owed = std::min<uint64_t>(uint64_t(flatOutBatch), flatOutFrames - consoleFramesRun);
    // With a sound device the device's queue says when frames are due.
    else if (soundPaced) owed = static_cast<uint64_t>(audioSync.FramesDue());
    framesDue = owed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(owed);
    int run = 0;
    if (paused) {
        // Time stands still; frame advance runs one frame per press.
        lastRunTime = now;
        timeRemainder = 0;
        run = pendingAdvance;
        pendingAdvance = 0;
    } else if (owed == 0) {
        timeRemainder = static_cast<uint32_t>(elapsed);
        os_sleep_us(2);
    } else {
        if (soundPaced && !flatOut) {
            lastRunTime = now;
            timeRemainder = 0;
        } else if (!flatOut) {
            lastRunTime += static_cast<uint32_t>(owed * frameUs);
            timeRemainder = static_cast<uint32_t>(elapsed - owed * frameUs);
        }
        // A long stall is not caught up: frames beyond one batch are dropped.
        run = owed > kMaxFramesPerUpdate ? kMaxFramesPerUpdate : static_cast<int>(owed);
        consoleFramesSkipped += owed - static_cast<uint64_t>(run);
        if (fastForward) run *= kFastForwardSpeed;
    }
    // Lockstep: a frame runs once the other console's bytes for it are here.
    bool stalled = false;
    if (run > 0 && link.Enabled()) {
        run = LinkLimit(run);
        if (!LinkFrameReady(true, now)) {
            // Time stands still while the other console is awaited.
            lastRunTime = now;
            timeRemainder = 0;
            run = 0;
            stalled = true;
        }
    }
    if (run == 0) {
        // Paused, the engine's hot keys (9 to quit) still act.
        if (paused || stalled) ReadButtons();
        if (paused || stalled || viewChanged) ShowPicture();
        return;
    }

    // Buttons held now act in this update's frames; one let go since the
    // last read, in the first of them.
    ReadButtons();
    RunBatch(run, now);
    SoundCheck();

    frameCount++;
    if (flatOut && consoleFramesRun >= flatOutFrames) Quit();
    ShowPicture();
}

void EmulatorApp::ShowPicture() {
    const bool whole = IntegerScale();
    DrawConsolePicture(draw, texture, turnedPixels, frameBuffer, turn, play.squarePixels, whole);
    const Rect area = whole ? ActualSizeArea(width, height, turn) : Rect{0, 0, 0, 0};
    HostUi::SetIntegerArea(HostEntry::mainWindow, HostRect{area.left, area.top, area.right, area.bottom});
    viewChanged = false;
}

bool EmulatorApp::IntegerScale() const { return play.integerScale || settings.integerScale == 1; }

void EmulatorApp::RunConsoleFrame(int render) {
    // A past run with another console's bytes could not be run again.
    if (TimelineShared()) history.Clear();
    else history.BeforeFrame();
    link.BeforeFrame();
    ws_run_frame(render || frameHashes);
    link.AfterFrame();
    HashFrame();
    consoleFramesRun++;
    saves.Frame(updateUs);
}

static_assert(static_cast<int>(Action::X1) == WS_BUTTON_X1 && static_cast<int>(Action::Start) == WS_BUTTON_START &&
                  static_cast<int>(Action::Y1) == WS_BUTTON_Y1 && kConsoleActionCount == WS_BUTTON_COUNT,
              "the console's actions are numbered as its buttons");

uint32_t EmulatorApp::HeldButtons() const {
    uint32_t buttons = 0;
    for (int i = 0; i < kConsoleActionCount; ++i)
        if (inputMap.Held(*input, static_cast<Action>(i))) buttons |= 1u << i;
    return vertical ? VerticalButtons(buttons) : buttons;
}

void EmulatorApp::ReadButtons() {
    buttonsHeld = HeldButtons();
    const uint32_t buttons = buttonsHeld | buttonsSeen;
    buttonsSeen = 0;
    if (input->IsKeyHeld(KEY_3)) {
        StepCyclesPerLine(+10);
        LogPrint("KeyClick KEY_3 - X _______ ws_cyclesByLine= %i \n", static_cast<int>(ws_cyclesByLine));
    }
    if (input->IsKeyHeld(KEY_4)) {
        StepCyclesPerLine(-10);
        LogPrint("KeyClick KEY_4 - Y _______ ws_cyclesByLine= %i \n", static_cast<int>(ws_cyclesByLine));
    }
    saves.RefuseLoads(link.Linked() ? "linked to another console" : "");
    // A state loaded while paused is shown at once: its picture is part of it.
    if (saves.Keys(*input)) {
        RestartTimeline();
        ConvertFrame();
        viewChanged = true;
    }
    ws_set_buttons(buttons);
    if (input->IsKeyHeld(KEY_OK) && !UnboundEnterKeyHeld()) LogPrint("KeyClick KEY_OK \n");
    if (input->IsKeyHeld(KEY_2)) LogPrint("KeyClick KEY_2 \n");
    if (input->IsKeyHeld(KEY_5)) LogPrint("KeyClick KEY_5 \n");
    if (input->IsKeyHeld(KEY_6)) LogPrint("KeyClick KEY_6 \n");
    if (input->IsKeyHeld(KEY_7)) LogPrint("KeyClick KEY_7 \n");
    if (input->IsKeyHeld(KEY_8)) LogPrint("KeyClick KEY_8 \n");
}

void EmulatorApp::StepCyclesPerLine(int step) {
    const int64_t now = static_cast<int64_t>(ws_cyclesByLine) + step;
    ws_cyclesByLine = static_cast<uint32_t>(std::clamp<int64_t>(now, kMinCyclesPerLine, kMaxCyclesPerLine));
    Message("CPU cycles per line: " + std::to_string(ws_cyclesByLine));
}

void EmulatorApp::ConvertFrame() { ConvertFrom(ws_frame_buffer()); }

void EmulatorApp::ConvertFrom(const uint16_t* rgb555) {
    constexpr size_t kPixels = kConsoleWidth * kConsoleHeight;
    if (!timeline.lcdGhosting || ghostFresh) {
        ConvertPixels(rgb555, frameBuffer, kPixels);
    } else {
        ConvertPixels(rgb555, freshPixels, kPixels);
        BlendGhost(freshPixels, frameBuffer, kPixels);
    }
    ghostFresh = false;
}

void EmulatorApp::ConvertPixels(const uint16_t* rgb555, uint16_t* rgb565, size_t count) {
    Rgb555ToRgb565(rgb555, rgb565, count);
}
