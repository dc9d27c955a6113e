// A long play of every cartridge we build, headless: random buttons (fixed
// seed), states saved and loaded at random moments, a reset now and then.
// Each loaded state must give the very frames (picture and sound) that
// followed its save, given the same buttons and resets. Run under the
// sanitizers it also shows that nothing on the way is a memory error,
// undefined or leaked. ZEB_SOAK_FRAMES sets the console frames per
// cartridge (tools/soak.sh runs 20,000 in the sanitizer build).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "every_cartridge.h"
#include "headless_app_test.h"
#include "Input.h"
#include "InputMap.h"
#include "ws.h"

namespace {

namespace fs = std::filesystem;


int SoakFrames() {
    const char* text = std::getenv("ZEB_SOAK_FRAMES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 1000;
}

// What one console frame was given: the buttons held and a reset before it.
struct Step {
    uint32_t buttons;
    bool reset;
};

// The frames that followed a save, for the load that replays them.
struct Recording {
    std::vector<Step> steps;
    std::vector<uint64_t> hashes;
    size_t length = 0;  // frames to record; complete once steps has them
    bool Complete() const { return length > 0 && steps.size() == length; }
};

class Soak : public HeadlessAppTest {
protected:
    // One console frame through the application, the player holding the
    // keys of `buttons` (the default key of each console button).
    uint64_t Frame(uint32_t buttons, bool reset) {
        for (int b = 0; b < WS_BUTTON_COUNT; ++b) {
            const uint32_t vk = app_->Keys().Keys(static_cast<Action>(b)).front();
            if (buttons & (1u << b)) app_->input->HostKeyDown(vk);
            else app_->input->HostKeyUp(vk);
        }
        if (reset) ws_reset();
        audio_ = 1469598103934665603ull;
        app_->RunFramesAt(app_->LastRunTime() + kConsoleFrameUs);
        app_->input->EndFrame();
        return Fnv(ws_frame_buffer(), WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT * 2, audio_);
    }

public:
    uint64_t audio_ = 0;  // the sound of the frame running, hashed
};

TEST_F(Soak, EveryCartridgeWithStatesAndResets) {
    const int frames = SoakFrames();
    const std::vector<fs::path> carts = AllCartridges();
    ASSERT_GE(carts.size(), 10u);
    const auto began = std::chrono::steady_clock::now();
    int saves = 0, replays = 0, resets = 0;
    for (size_t index = 0; index < carts.size(); ++index) {
        const fs::path& cart = carts[index];
        SCOPED_TRACE(cart.filename().string());
        std::mt19937 random(static_cast<uint32_t>(1000 + index));
        const std::string rom = cart.string();
        app_ = std::make_unique<EmulatorApp>(host_->Context());
        app_->SetRomPath(rom.c_str());
        app_->SetSaveFolders((dir_ / "saves").string(), "");
        ASSERT_EQ(app_->Init(), 0);
        WsCallbacks callbacks;
        callbacks.user = this;
        callbacks.audio = [](void* user, const int16_t* stereo, uint32_t n) {
            Soak* self = static_cast<Soak*>(user);
            self->audio_ = Fnv(stereo, n * 4, self->audio_);
        };
        ws_set_callbacks(callbacks);

        Recording slots[SaveSession::kSlots];
        int recording = -1, replaying = -1;
        size_t replayAt = 0;
        uint32_t held = 0;
        for (int frame = 0; frame < frames; ++frame) {
            if (replaying >= 0) {
                const Recording& r = slots[replaying];
                const Step step = r.steps[replayAt];
                ASSERT_EQ(Frame(step.buttons, step.reset), r.hashes[replayAt])
                    << "frame " << replayAt << " after loading slot " << replaying << " (frame " << frame << ")";
                if (++replayAt == r.length) {
                    replaying = -1;
                    ++replays;
                }
                continue;
            }
            const uint32_t roll = random() % 1000;
            if (recording < 0 && roll < 6) {
                // Save to a slot and record what follows it.
                const int slot = static_cast<int>(random() % SaveSession::kSlots);
                app_->Saves().PickSlot(slot);
                ASSERT_TRUE(app_->Saves().SaveState()) << app_->Saves().Message();
                slots[slot] = Recording{};
                slots[slot].length = 10 + random() % 60;
                recording = slot;
                ++saves;
            } else if (recording < 0 && roll < 12) {
                // Load a slot whose frames are known and replay them.
                std::vector<int> known;
                for (int s = 0; s < SaveSession::kSlots; ++s)
                    if (slots[s].Complete()) known.push_back(s);
                if (!known.empty()) {
                    const int slot = known[random() % known.size()];
                    app_->Saves().PickSlot(slot);
                    ASSERT_TRUE(app_->Saves().LoadState()) << app_->Saves().Message();
                    replaying = slot;
                    replayAt = 0;
                    --frame;  // the replayed frames are played in the loop
                    continue;
                }
            }
            // Buttons change now and then, as a player's do.
            if (random() % 8 == 0) held ^= 1u << (random() % WS_BUTTON_COUNT);
            const bool reset = random() % 2000 == 0;
            resets += reset;
            const uint64_t hash = Frame(held, reset);
            if (recording >= 0) {
                Recording& r = slots[recording];
                r.steps.push_back({held, reset});
                r.hashes.push_back(hash);
                if (r.Complete()) recording = -1;
            }
        }
        ws_set_callbacks(WsCallbacks{});
        app_->Exit();
        app_.reset();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("soak: %zu cartridges x %d frames in %.1f s; %d states saved, %d loaded and replayed, %d resets\n",
                carts.size(), frames, seconds, saves, replays, resets);
    EXPECT_GT(replays, 0);
}

}  // namespace
