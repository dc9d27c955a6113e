// Rewind, run-ahead and LCD ghosting: their options, and EmulatorApp's
// side of them (the history itself is frontend/RewindHistory).
#include "Timeline.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "CommandLine.h"
#include "ConfigFile.h"
#include "EmulatorApp.h"
#include "os_log.h"

namespace {

std::string Range(int lo, int hi) { return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi); }

}  // namespace

bool ParseWholeNumber(const std::string& text, int lo, int hi, int* out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

void TimelineOptions::Register(CommandLine* commandLine) {
    auto number = [](int lo, int hi, int* out) {
        return [lo, hi, out](const char* value, std::string* error) {
            if (ParseWholeNumber(value, lo, hi, out)) return true;
            *error = "expected " + Range(lo, hi) + ", got '" + value + "'";
            return false;
        };
    };
    commandLine->Add("rewind-seconds", "N",
                     "keep the last N seconds for rewind (hold Backspace), 0 to 600\n"
                     "                        (default 60; 0 turns rewind off)",
                     number(0, kMaxRewindSeconds, &rewindSeconds));
    commandLine->Add("run-ahead", "N",
                     "show the game N frames ahead of its real timeline, 0 to 3 (default 0),\n"
                     "                        to hide N frames of the game's own input lag",
                     number(0, kMaxRunAhead, &runAhead));
    commandLine->Add("lcd-ghosting", nullptr, "blend each picture with the ones shown before, as the slow LCD does",
                     [this](const char*, std::string*) {
                         lcdGhosting = 1;
                         return true;
                     });
}

TimelineOptions TimelineOptions::Resolved(const IniSettings& file) const {
    auto pick = [](int given, int fromFile, int otherwise) {
        return given >= 0 ? given : fromFile >= 0 ? fromFile : otherwise;
    };
    TimelineOptions o = *this;
    o.rewindSeconds = pick(rewindSeconds, file.rewindSeconds, kDefaultRewindSeconds);
    o.runAhead = pick(runAhead, file.runAhead, 0);
    o.lcdGhosting = pick(lcdGhosting, file.lcdGhosting, 0);
    return o;
}

// The application's side.

// Linked, the other console's bytes arrive in our frames: frames run again
// or ahead would split the two timelines (or send bytes twice).
bool EmulatorApp::TimelineShared() const { return link.Linked(); }

void EmulatorApp::StartTimeline() {
    const int seconds = std::max(0, timeline.rewindSeconds);
    const uint32_t frames = static_cast<uint32_t>(uint64_t(seconds) * 1000000 / kConsoleFrameUs);
    const size_t minutes = std::max(1, (seconds + 59) / 60);
    history.Configure(frames, minutes * TimelineOptions::kBytesPerMinute);
    RestartTimeline();
}

// Another cartridge, a reset or a loaded state: the past and the picture on
// screen belong to another timeline.
void EmulatorApp::RestartTimeline() {
    history.Clear();
    ghostFresh = true;
}

void EmulatorApp::PollRewindKey() {
    const bool held = inputMap.Held(*input, Action::Rewind);
    const bool pressed = held && !rewindHeld;
    rewindHeld = held;
    rewinding = false;
    if (!held) return;
    if (!history.Enabled() || TimelineShared()) {
        if (pressed) Message(history.Enabled() ? "no rewind while linked" : "rewind is off (--rewind-seconds 0)");
        return;
    }
    if (paused) {
        if (pressed) StepBackPaused();
        return;
    }
    if (pressed) Message("rewinding");
    rewinding = true;
}

void EmulatorApp::StepBackPaused() {
    audioSync.SetSilent(true);
    const bool moved = history.StepBack(true);
    audioSync.SetSilent(false);
    if (!moved) {
        Message("rewind: no older frame kept");
        return;
    }
    saves.Frame(updateUs);
    ConvertFrame();
    viewChanged = true;
}

void EmulatorApp::RunBatch(int frames, uint32_t now) {
    if (rewinding) {
        // One frame back for each frame of time, the last one drawn. The
        // save session goes on ticking: battery memory brought back is a
        // change it writes, as after a loaded state.
        const int steps = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(frames), history.Frames()));
        audioSync.SetSilent(true);
        for (int i = 1; i <= steps; ++i) {
            history.StepBack(i == steps);
            saves.Frame(updateUs);
        }
        audioSync.SetSilent(false);
        if (steps < frames) Message("rewind: no older frame kept");
        if (steps > 0) ConvertFrame();
        return;
    }
    // The last one drawn even when run-ahead shows another picture: a state
    // saved now keeps the real one. Linked, each waits for the other
    // console's bytes.
    for (int i = 0; i < frames; ++i) {
        if (i > 0 && !LinkFrameReady(false, now)) break;
        RunConsoleFrame(i == frames - 1 ? 1 : 0);
        if (i == 0) ws_set_buttons(buttonsHeld);  // a tap counts for one frame
    }
    const bool aheadRefused = timeline.runAhead > 0 && TimelineShared();
    if (aheadRefused && !aheadRefusedTold) {
        Message("run-ahead is off while linked");
        LogPrint("run-ahead: off while linked\n");
    }
    aheadRefusedTold = aheadRefused;
    if (timeline.runAhead > 0 && !aheadRefused) {
        audioSync.SetSilent(true);
        const uint16_t* picture = ahead.Run(timeline.runAhead);
        audioSync.SetSilent(false);
        ConvertFrom(picture);
    } else {
        ConvertFrame();
    }
}
