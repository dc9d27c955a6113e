#pragma once
#include <cstdint>
#include <string>

#include "WavWriter.h"

class Audio;
class CommandLine;

// The sound options of the command line.
struct AudioOptions {
    bool noSound = false;
    int volume = 100;      // percent
    bool speaker = false;  // the console's mono speaker instead of the headphones
    std::string wavPath;   // empty: no capture
    bool failed = false;   // set by the application when the capture failed

    void Register(CommandLine* commandLine);
};

// How far ahead of the device the console runs: frames are run whenever
// the device's queue falls below the target, so the console follows the
// device's clock. When the queue's average strays more than a few ms from
// the target all the same (an engine that wakes late), the rate the
// samples are declared at moves by up to 0.4 % to bring it back.
class AudioPacer {
public:
    static constexpr uint32_t kTargetUs = 46000;
    static constexpr uint32_t kLowUs = 40000;
    static constexpr uint32_t kHighUs = 60000;
    static constexpr int32_t kMaxCorrectionPpm = 4000;
    static constexpr int64_t kDeadBandUs = 5000;
    // Declared rates move in steps of this many Hz, so the device's
    // converter is rebuilt seldom.
    static constexpr uint32_t kRateStepHz = 6;

    explicit AudioPacer(uint32_t sourceRate, uint32_t frameUs, int maxFrames);
    // Console frames to run now, with `queuedUs` still to play.
    int FramesDue(uint32_t queuedUs);
    // The rate to declare the next samples at.
    uint32_t SourceRate() const { return rate; }
    int32_t CorrectionPpm() const { return correctionPpm; }

private:
    uint32_t nominal;
    uint32_t frameUs;
    int maxFrames;
    int64_t averageUs;  // the queue level, smoothed; 1/16 us
    int32_t correctionPpm = 0;
    uint32_t rate;
};

// The application's side of sound: takes the console's samples as each
// frame ends and sends them to the device and the WAV file.
class AudioSync {
public:
    AudioSync() = default;
    ~AudioSync();
    AudioSync(const AudioSync&) = delete;
    AudioSync& operator=(const AudioSync&) = delete;

    // Sets up the console's output, the device level and the capture.
    // `slot` is the engine's audio pointer, read at every use: the engine
    // drops its audio on Quit while frames may still run. False when the
    // WAV file cannot be started (Error says why).
    bool Start(const AudioOptions& options, Audio* const* slot);
    // True when the device paces the console.
    bool Paced() const { return pacer != nullptr; }
    int FramesDue();
    // The core's audio callback (user: the AudioSync): the samples of one
    // console frame go to the device and the WAV file.
    static void FromCore(void* user, const int16_t* stereo, uint32_t frames);
    void Take(const int16_t* stereo, uint32_t frames);
    // True, once, after the WAV file failed (Error says why).
    bool NewFailure() {
        const bool f = failed;
        failed = false;
        return f;
    }
    // Ends the capture; false when its file could not be completed.
    bool Finish();
    void ToggleMute();
    // While on, samples still reach the WAV file but not the device.
    void SetFastForward(bool on) { fastForward = on; }
    // While on, samples go nowhere: frames run again (rewind) or ahead of
    // the real timeline, whose sound was or will be heard.
    void SetSilent(bool on) { silent = on; }

    bool Muted() const { return muted; }
    const std::string& Error() const { return error; }
    uint64_t Underruns() const { return underruns; }
    uint64_t FramesSent() const { return sent; }

private:
    void ApplyLevel();

    Audio* Device() const { return slot ? *slot : nullptr; }

    Audio* const* slot = nullptr;
    AudioPacer* pacer = nullptr;
    WavWriter wav;
    std::string error;
    int volume = 100;
    bool muted = false;
    bool fastForward = false;
    bool silent = false;
    bool playing = false;
    bool capturing = false;
    bool failed = false;
    uint64_t underruns = 0;
    uint32_t lastPlayUs = 0;    // clock and queue level at the last samples sent
    uint32_t lastQueuedUs = 0;
    uint64_t sent = 0;
};
