// Hides frames of a game's own input lag: after the real frames, the
// machine runs some frames further under the buttons held now, the last of
// them is what the player sees, and the record goes back to the real
// timeline. The real timeline alone makes the sound and touches battery
// memory on disk; the frames run ahead call the core's audio callback, and
// the owner drops what they send.
#pragma once
#include <cstdint>
#include <vector>

#include "MachineSnapshot.h"

class RunAhead {
public:
    static constexpr int kMaxFrames = 3;

    // Runs `frames` (1 to kMaxFrames) frames ahead, the last one drawn, and
    // puts the machine back as it was. Returns that frame's picture (224 x
    // 144 RGB555, as ws_frame_buffer gives it), valid until the next call.
    const uint16_t* Run(int frames);

private:
    MachineSnapshot snapshot_;
    std::vector<uint16_t> picture_;
};
