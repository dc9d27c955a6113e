// The game's recent past, so that a player can run it backwards: the machine
// record every kKeyInterval frames, and the buttons of every frame between.
// Only the newest record is kept whole; each older one is kept as what
// differs from the one after it: the 8-byte words that changed, in the
// 256-byte blocks that changed (most of the record, battery memory above all,
// stays the same from one to the next). Stepping back restores the record
// before the wanted frame and runs the frames up to it again with their
// buttons, so every picture shown is drawn afresh, exactly as it was.
//
// It knows the machine's boundary and nothing of windows or devices. The
// frames it runs again call the core's audio callback: the owner keeps
// that sound from the player (it was heard once already).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "MachineSnapshot.h"

class RewindHistory {
public:
    // Frames between two kept records: a step back runs up to this many
    // frames again, and a record is compared with the last one this often.
    static constexpr int kKeyInterval = 16;
    static constexpr size_t kBlock = MachineSnapshot::kAlign;

    // At least maxFrames steps back (up to kKeyInterval more) unless
    // maxBytes of memory in all would not hold them: the oldest frames go
    // first to stay within it. The newest record and its working copy stay
    // whatever the limit, so it should hold a few records. 0 frames turns
    // the history off and frees its memory.
    void Configure(uint32_t maxFrames, size_t maxBytes);
    bool Enabled() const { return maxFrames_ > 0; }
    // Forgets everything: the machine was reset or replaced (a loaded state,
    // another cartridge), so its past is no longer this game's.
    void Clear();

    // Before each frame that runs forward, with its buttons set.
    void BeforeFrame();
    // Puts the machine one frame back, its picture drawn when `draw`.
    // False, the machine untouched, when no older frame is kept.
    bool StepBack(bool draw);

    // Steps back that can be taken now.
    uint32_t Frames() const;
    // Memory held: the newest record, the differences, the buttons and the
    // working copy a capture is built in.
    size_t Bytes() const;
    size_t ByteLimit() const { return maxBytes_; }

private:
    // What the front end sets between frames; the rest of a frame follows
    // from the record.
    struct FrameInput {
        uint16_t buttons;
        uint32_t cyclesByLine;
    };
    struct Segment {
        std::vector<uint8_t> delta;      // turns the next record back into this one
        std::vector<FrameInput> inputs;  // the kKeyInterval frames from this record on
    };

    void Capture();
    void Evict();
    // Turns newest_ back into the record of the segment before it.
    void ApplyDelta(const std::vector<uint8_t>& delta);
    static FrameInput CurrentInput();
    static void Apply(const FrameInput& input);

    uint32_t maxFrames_ = 0;
    size_t maxBytes_ = 0;
    bool started_ = false;
    MachineSnapshot newest_;
    std::vector<FrameInput> pending_;  // the frames run since newest_
    std::deque<Segment> segments_;     // oldest first; the last leads to newest_
    size_t deltaBytes_ = 0;
    std::vector<uint8_t> scratch_;
};
