#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Archive.h"
#include "AudioSync.h"
#include "ConfigFile.h"
#include "ConsoleView.h"
#include "Engine.h"
#include "InputMap.h"
#include "LinkSession.h"
#include "PlayOptions.h"
#include "Rect.h"
#include "RewindHistory.h"
#include "RunAhead.h"
#include "SaveSession.h"
#include "Texture.h"
#include "Timeline.h"
#include "ws.h"

// The console's picture and its real refresh: 159 lines of 256 cycles at
// 3,072,000 Hz (13,250 us). A property of the machine, not of ws_cyclesByLine.
constexpr int kConsoleWidth = WS_SCREEN_WIDTH;
constexpr int kConsoleHeight = WS_SCREEN_HEIGHT;
constexpr uint32_t kConsoleFrameUs =
    static_cast<uint32_t>(uint64_t(WS_LINES_PER_FRAME) * WS_CYCLES_PER_LINE * 1000000 / WS_CPU_HZ);
constexpr int kMaxFramesPerUpdate = 10;
// Console frames per owed frame while fast-forward is held.
constexpr int kFastForwardSpeed = 8;
// How long an on-screen message stays; a problem stays longer.
constexpr uint32_t kMessageUs = 2000000;
constexpr uint32_t kProblemMessageUs = 5000000;
// The quit key acts once held this long, so a slip onto it ends nothing.
constexpr uint32_t kQuitHoldUs = 1000000;
// The range keys 3 and 4 move the CPU's cycles per line in: from the
// fewest the driver runs to four times the console's 256.
constexpr int kMinCyclesPerLine = 16;
constexpr int kMaxCyclesPerLine = 1024;

// The file's name without its folders (either separator).
std::string CartridgeFileName(const char* enginePath);

// The engine's application: loads a cartridge, runs the machine in real
// time and shows its picture scaled into the whole screen.
class EmulatorApp : public Engine {
public:
    static constexpr const char* kBuiltInRom = ".\\GAME\\WSC\\0171.ws";

    explicit EmulatorApp(const HostContext& context);
    ~EmulatorApp() override;

    // Before Init: play this image instead of the built-in one. The text
    // must outlive the application.
    void SetRomPath(const char* path) { romPath = path; }
    // Before Init: the engine frame rate Init sets; 75 unless the user asks.
    void SetEngineRate(int fps) { engineRate = fps; }
    // Before Init: rotation, fullscreen, pausing; and where the key map is
    // read from (empty: no file, the defaults).
    void SetPlayOptions(const PlayOptions& options) { play = options; }
    void SetConfigPath(const std::string& path) { configPath = path; }
    // Benchmark: every update runs a full batch whatever the clock says,
    // and the program quits once `frames` console frames have run. With
    // `drawEach` a batch is one frame, so every frame is drawn and shown.
    void SetFlatOut(uint64_t frames, bool drawEach = false) {
        flatOutFrames = frames;
        flatOutBatch = drawEach ? 1 : kMaxFramesPerUpdate;
    }
    // Before Init: keep battery saves and states (empty: default folders).
    void SetSaveFolders(const std::string& saveDir, const std::string& stateDir) {
        saves.SetFolders(saveDir, stateDir);
    }
    SaveSession& Saves() { return saves; }
    // Before Init: the sound options; the record must outlive the
    // application, which sets its `failed` when the capture fails.
    void SetAudioOptions(AudioOptions* options) { audioOptions = options; }
    // Before Init: rewind, run-ahead and ghosting as the command line says.
    void SetTimelineOptions(const TimelineOptions& options) { timelineOptions = options; }
    // Before Init: the serial cable to another zebwin.
    void SetLinkOptions(const LinkOptions& options) { linkOptions = options; }
    // Before Init: the hash of every console frame's picture goes to this
    // file, one a line (every frame is then drawn).
    void SetFrameHashes(const std::string& path) { frameHashPath = path; }

    int Init() override;
    void Exit() override;
    void FrameStart() override {}
    void FrameEnd() override {}
    void Logic() override {}
    void Update() override { RunFrames(); }
    void Render() override;
    void FocusChanged(bool focused) override;
    void FileDropped(const char* path) override;

    void RunFrames();
    // RunFrames at a given clock reading; the Update slot passes os_time_us.
    void RunFramesAt(uint32_t nowUs);
    void ReadButtons();
    // The console's last picture into frameBuffer, RGB555 to RGB565,
    // blended with the one shown before when LCD ghosting is on.
    void ConvertFrame();
    void ConvertFrom(const uint16_t* rgb555);
    static void ConvertPixels(const uint16_t* rgb555, uint16_t* rgb565, size_t count);

    bool Started() const { return started != 0; }
    // Init could not load the cartridge: the program must end with an error.
    bool LoadFailed() const { return loadFailed; }
    const char* RomPath() const { return romPath; }
    int32_t IsRotated() const { return rotated; }
    int32_t FramesDue() const { return framesDue; }
    uint32_t FrameCount() const { return frameCount; }
    uint32_t LastRunTime() const { return lastRunTime; }
    uint32_t TimeRemainder() const { return timeRemainder; }
    uint64_t ConsoleFramesRun() const { return consoleFramesRun; }
    uint64_t ConsoleFramesSkipped() const { return consoleFramesSkipped; }
    const AudioSync& Sound() const { return audioSync; }
    const uint16_t* FrameBuffer() const { return frameBuffer; }
    const Texture* FrameTexture() const { return texture; }
    const Rect& DestRect() const { return destRect; }

    // Joined to another console in lockstep: whatever turns this console's
    // time back (a state, rewind, run-ahead) would split the two timelines.
    bool Linked() const { return link.Linked(); }
    const LinkSession& Link() const { return link; }
    bool Paused() const { return paused; }
    bool FastForwarding() const { return fastForward; }
    ViewTurn Turn() const { return turn; }
    const InputMap& Keys() const { return inputMap; }
    // The on-screen message shown now ("paused" stays while paused), or
    // empty.
    std::string MessageAt(uint32_t nowUs) const;
    // The last screenshot written, or empty.
    const std::string& LastScreenshot() const { return lastScreenshot; }
    // Rewind, run-ahead and ghosting as resolved at the cartridge's start.
    const TimelineOptions& Timeline() const { return timeline; }
    const RewindHistory& History() const { return history; }
    bool Rewinding() const { return rewinding; }

private:
    void RunConsoleFrame(int render);
    // Sound hooks (AudioSync.cpp).
    bool StartSound();
    void SoundKeys();
    void SoundCheck();
    void StopSound();
    // A cartridge that did not load: one line on stderr (ending with hint),
    // one in the log, and the reason (why) in the window.
    void ReportLoadFailure(const char* path, const std::string& why, const char* hint);
    // zebwin.ini's key map and settings, its problems told.
    void LoadConfig();
    // The cartridge file (an archive's first cartridge); false with why.
    bool ReadCartridge(const char* path, CartridgeImage* image, std::string* why);
    // The model chosen on the command line, in zebwin.ini, else the Color.
    int Model() const;
    // Powers the console on with the image, read from path, on the chosen
    // model.
    bool PowerOn(const CartridgeImage& image, const char* path, std::string* why);
    // After a successful PowerOn: reset the machine and start the clock.
    void StartMachine();
    // The key map, the picture's turn and pausing for a new cartridge.
    void StartPlay(bool atStart);
    void PollHotKeys();
    // The quit key 9, held: the saves as the game left them, then quit.
    void QuitKey(uint32_t now);
    // The console buttons the player holds now, turned for a vertical game.
    uint32_t HeldButtons() const;
    // Timeline.cpp: the options at a cartridge's start, the rewind key, and
    // an update's frames run forward (and ahead) or backward.
    void StartTimeline();
    void RestartTimeline();
    void PollRewindKey();
    void RunBatch(int frames, uint32_t now);
    void StepBackPaused();
    // True while the console shares its timeline with another one (a link
    // cable): rewind and run-ahead would split the two.
    bool TimelineShared() const;
    void ShowPicture();
    // --integer-scale or zebwin.ini's integer_scale.
    bool IntegerScale() const;
    // Keys 3 and 4: the CPU's cycles per line, kept in range and shown.
    void StepCyclesPerLine(int step);
    void Message(const std::string& text, uint32_t durationUs = kMessageUs);
    void TakeScreenshot();
    void SetPaused(bool on, const char* why);
    bool UnboundEnterKeyHeld() const;
    // The cable and the frame hashes (LinkPlay.cpp).
    bool StartLink();
    void StopLink();
    bool StartFrameHashes();
    void ShowLinkNews();
    // Before each console frame: true once the other console's bytes for it
    // are here (a virtual clock waits for them; a real one only briefly).
    bool LinkFrameReady(bool first, uint32_t now);
    int LinkLimit(int frames) const;
    void HashFrame();

    const char* romPath;
    int32_t colorScheme;
    int32_t started;
    int32_t rotated;
    // Clock reading up to which console frames have been accounted; the
    // rest of the time since then (timeRemainder at the last update) is
    // owed to the next update.
    uint32_t lastRunTime = 0;
    uint32_t timeRemainder = 0;
    int32_t framesDue = 0;
    uint32_t frameCount = 0;
    Texture* texture;
    Rect destRect;
    // The last shown picture in the engine's pixels; the texture's source.
    uint16_t frameBuffer[kConsoleWidth * kConsoleHeight] = {};
    // The picture prepared for a counter-clockwise turn.
    uint16_t turnedPixels[kConsoleWidth * kConsoleHeight] = {};

    int engineRate = 75;
    uint64_t flatOutFrames = 0;
    int flatOutBatch = kMaxFramesPerUpdate;
    bool loadFailed = false;
    uint64_t consoleFramesRun = 0;
    uint64_t consoleFramesSkipped = 0;

    PlayOptions play;
    IniSettings settings;
    InputMap inputMap;
    std::string configPath;
    std::string droppedRom;
    std::string lastScreenshot;
    bool paused = false;
    bool pausedByFocus = false;
    bool fastForward = false;
    int pendingAdvance = 0;
    bool vertical = false;
    bool turnChosen = false;  // the rotate key overrides the automatic turn
    ViewTurn turn = ViewTurn::None;
    bool viewChanged = false;
    uint32_t padActionsHeld = 0;
    uint32_t padsSeen = 0;
    std::string message;
    uint32_t messageAt = 0;
    uint32_t messageUs = kMessageUs;
    // The player's clock at this update, for the saves.
    uint32_t updateUs = 0;
    // Buttons seen held at some update since the last read: a press and
    // release between two reads still counts for one console frame.
    uint32_t buttonsSeen = 0;
    uint32_t buttonsHeld = 0;
    bool quitHeld = false;
    uint32_t quitHeldSince = 0;
    bool quitting = false;
    SaveSession saves;
    AudioOptions* audioOptions = nullptr;
    AudioSync audioSync;

    TimelineOptions timelineOptions;  // the command line's
    TimelineOptions timeline;         // in force
    RewindHistory history;
    RunAhead ahead;
    bool rewindHeld = false;
    bool rewinding = false;
    bool aheadRefusedTold = false;  // "run-ahead is off while linked" was shown
    bool ghostFresh = true;  // the next picture starts the ghost afresh
    uint16_t freshPixels[kConsoleWidth * kConsoleHeight] = {};
    LinkOptions linkOptions;
    LinkSession link;
    uint32_t linkStallSince = 0;
    bool linkStalled = false;
    std::string frameHashPath;
    std::FILE* frameHashes = nullptr;
};
