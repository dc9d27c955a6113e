// The player's side of EmulatorApp: the key map, hot keys, pausing,
// fast-forward, the picture's turn, screenshots, dropped cartridges and
// the short messages on the text layer.
#include <cstdio>
#include <string>
#include <vector>

#include "Archive.h"
#include "EmulatorApp.h"
#include "HostEntry.h"
#include "Input.h"
#include "host_keys.h"
#include "os_log.h"
#include "ws_ports.h"
#include "os_sys.h"
#include "ws.h"

void EmulatorApp::LoadConfig() {
    settings = IniSettings();
    if (configPath.empty()) return;
    std::vector<std::string> problems;
    LoadConfigFile(configPath, &inputMap, &settings, &problems);
    for (const std::string& p : problems) {
        std::fprintf(stderr, "zebwin: %s:%s\n", configPath.c_str(), p.c_str());
        LogPrint("config: %s:%s\n", configPath.c_str(), p.c_str());
    }
}

void EmulatorApp::StartPlay(bool atStart) {
    timeline = timelineOptions.Resolved(settings);
    StartTimeline();
    vertical = rotated != 0;
    turnChosen = false;
    turn = TurnFor(play.rotate, vertical);
    paused = false;
    pausedByFocus = false;
    if (atStart && play.fullscreen) HostUi::SetFullscreen(HostEntry::mainWindow, true);
}

void EmulatorApp::Message(const std::string& text, uint32_t durationUs) {
    message = text;
    messageAt = os_time_us();
    messageUs = durationUs;
}

std::string EmulatorApp::MessageAt(uint32_t nowUs) const {
    if (!message.empty() && nowUs - messageAt < messageUs) return message;
    return paused ? "paused" : "";
}

// Every present, so that the lines stay while no new frame is drawn. With
// whole multiples the window shows the picture's own area only.
void EmulatorApp::Render() {
    // A cartridge that did not load at start: its reason, on the white screen.
    if (!started && !loadFailed) return;
    const Rect area = IntegerScale() ? ActualSizeArea(width, height, turn) : Rect{0, 0, width, height};
    if (started) saves.Draw(draw, display, area.top, area.left);
    DrawMessageLines(draw, display, MessageAt(os_time_us()), area.bottom - 14, true, area.left);
}

void EmulatorApp::QuitKey(uint32_t now) {
    if (!input->IsKeyHeld(KEY_9)) {
        quitHeld = false;
        return;
    }
    if (!quitHeld) {
        quitHeld = true;
        quitHeldSince = now;
        Message("hold 9 to quit");
        return;
    }
    if (now - quitHeldSince < kQuitHoldUs) return;
    // Saved as the game left its memory: nothing after the reset is.
    saves.Exit();
    ws_reset();
    quitting = true;
    Quit();
}

void EmulatorApp::SetPaused(bool on, const char* why) {
    if (paused == on) return;
    paused = on;
    if (!on) pausedByFocus = false;
    pendingAdvance = 0;
    Message(why);
}

void EmulatorApp::FocusChanged(bool focused) {
    if (!started || !play.pauseOnFocusLoss) return;
    if (!focused && !paused) {
        SetPaused(true, "paused (window left)");
        pausedByFocus = true;
    } else if (focused && pausedByFocus) {
        SetPaused(false, "resumed");
    }
}

void EmulatorApp::FileDropped(const char* path) {
    if (!path || !*path || quitting) return;
    CartridgeImage image;
    std::string why;
    if (!ReadCartridge(path, &image, &why)) {
        // The running game goes on untouched, its saves with it.
        LogPrint("Error: cannot load %s\n", path);
        ReportLoadFailure(path, why, "");
        return;
    }
    // The running game's memories go to its own files first, as they are.
    saves.Flush();
    LoadConfig();
    if (!PowerOn(image, path, &why)) {
        // Nothing of the machine changed: the game goes on, its saves with it.
        ReportLoadFailure(path, why, "");
        return;
    }
    // The machine's memories are the new game's now: nothing more goes to
    // the old game's files.
    saves.Close();
    droppedRom = path;
    romPath = droppedRom.c_str();
    LogPrint("ws_init rom:  %s \n", romPath);
    StartMachine();
    StartPlay(false);
    viewChanged = true;
    Message("playing " + CartridgeSaveName(path));
}

void EmulatorApp::TakeScreenshot() {
    const std::string folder = ScreenshotFolder(saves.Enabled() ? saves.SaveDir() : ".");
    std::string error;
    const std::string path = WriteScreenshot(folder, CartridgeSaveName(romPath), frameBuffer, turn, &error);
    if (path.empty()) {
        Message("screenshot failed: " + error);
        return;
    }
    lastScreenshot = path;
    LogPrint("screenshot: %s\n", path.c_str());
    Message("screenshot saved: " + path.substr(path.find_last_of('/') + 1));
}

// Enter and keys the map does not use count as the log key; a bound key
// does its own job only.
bool EmulatorApp::UnboundEnterKeyHeld() const {
    bool okKeyHeld = false;
    for (uint32_t vk = 1; vk < 256; ++vk) {
        if (!input->IsHostKeyHeld(vk) || MapHostKey(vk) != KEY_OK) continue;
        if (!inputMap.IsBoundKey(vk) && vk != HostVk::Menu) return false;
        okKeyHeld = true;
    }
    return okKeyHeld;
}

void EmulatorApp::PollHotKeys() {
    // Controllers coming and going.
    uint32_t seen = 0;
    for (int i = 0; i < Input::kPadCount; ++i)
        if (input->pads[i].connected) seen |= 1u << i;
    if (seen & ~padsSeen) Message("controller connected");
    else if (padsSeen & ~seen) Message("controller disconnected");
    padsSeen = seen;

    // A hot action fires on the key's press or the controller button's.
    auto pressed = [this](Action a) {
        const uint32_t bit = 1u << static_cast<int>(a);
        const bool pad = inputMap.PadHeld(*input, a);
        const bool padEdge = pad && !(padActionsHeld & bit);
        padActionsHeld = pad ? padActionsHeld | bit : padActionsHeld & ~bit;
        return inputMap.KeyPressed(*input, a) || padEdge;
    };
    if (pressed(Action::Pause)) SetPaused(!paused, paused ? "resumed" : "paused");
    if (pressed(Action::FrameAdvance)) {
        if (paused) pendingAdvance++;
        else SetPaused(true, "paused: '.' runs one frame");
    }
    const bool altEnter = input->WasHostKeyPressed(HostVk::Return) && input->IsHostKeyHeld(HostVk::Menu);
    if (pressed(Action::Fullscreen) || altEnter) {
        const bool on = !HostUi::IsFullscreen(HostEntry::mainWindow);
        HostUi::SetFullscreen(HostEntry::mainWindow, on);
        LogPrint("fullscreen: %s\n", on ? "on" : "off");
    }
    if (pressed(Action::Screenshot)) TakeScreenshot();
    if (pressed(Action::Rotate)) {
        turn = NextTurn(turn);
        turnChosen = true;
        viewChanged = true;
        Message("picture turned " + std::to_string(TurnDegrees(turn)) + " degrees");
    }
    // Held, or switched on and off by each press (fast_forward_toggle).
    const bool fast = settings.fastForwardToggle == 1 ? pressed(Action::FastForward) != fastForward
                                                      : inputMap.Held(*input, Action::FastForward);
    if (fast && !fastForward) Message("fast-forward x" + std::to_string(kFastForwardSpeed));
    if (!fast && fastForward && settings.fastForwardToggle == 1) Message("fast-forward off");
    fastForward = fast;
    PollRewindKey();

    // Games that switch between held vertically and horizontally.
    const bool nowVertical = FollowOrientationIcons(vertical, ws_ports[WS_PORT_LCD_ICONS]);
    if (nowVertical != vertical) {
        vertical = nowVertical;
        const ViewTurn t = TurnFor(play.rotate, vertical);
        if (!turnChosen && t != turn) {
            turn = t;
            viewChanged = true;
        }
    }
}
