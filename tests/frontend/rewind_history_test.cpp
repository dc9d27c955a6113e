// The machine's history and its run ahead, on the machine alone: every step
// back brings the exact record and picture of that frame again, within the
// frame and memory limits; running ahead leaves no trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "RewindHistory.h"
#include "RunAhead.h"
#include "ws.h"

namespace {

constexpr int kPixels = WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT;

std::string Cart(const char* name) { return std::string(ZEB_CARTRIDGE_DIR) + "/" + name; }

uint64_t Fnv(const void* data, size_t size, uint64_t h = 0xCBF29CE484222325ull) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

uint64_t PictureHash() { return Fnv(ws_frame_buffer(), kPixels * sizeof(uint16_t)); }

// The whole live record but the picture (a frame run without drawing keeps
// an older one).
uint64_t RecordHash() {
    WsStateSection sections[32];
    const int count = ws_live_sections(sections, 32);
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < count; ++i) {
        if (sections[i].data == &ws_machine.video) h = Fnv(&ws_machine.video, offsetof(WsVideoState, picture), h);
        else h = Fnv(sections[i].data, sections[i].size, h);
    }
    return h;
}

struct Frame {
    uint64_t picture;
    uint64_t record;
};

// Buttons that change now and then, so that the demo takes several paths
// and a step back that forgot them would show it.
uint32_t ButtonsAt(int f) { return (f / 7) % 3 == 1 ? 1u << WS_BUTTON_X2 : (f / 11) % 2 ? 1u << WS_BUTTON_A : 0; }

class HistoryTest : public ::testing::Test {
protected:
    void Load(const char* name) { ASSERT_EQ(ws_load_file(Cart(name).c_str(), WS_MODEL_AUTO), 1); }

    // Runs frames forward as a front end does, each drawn; timeline_[t] is
    // the machine after t frames of this timeline.
    void Forward(int frames, int salt = 0) {
        if (timeline_.empty()) timeline_.push_back({PictureHash(), RecordHash()});
        for (int i = 0; i < frames; ++i) {
            ws_set_buttons(ButtonsAt(static_cast<int>(timeline_.size()) + salt));
            if (scribble_ && (timeline_.size() - 1) % RewindHistory::kKeyInterval == 0) scribble_();
            history_.BeforeFrame();
            ws_run_frame(1);
            timeline_.push_back({PictureHash(), RecordHash()});
        }
    }

    // Steps back n frames, checking each against the timeline.
    void Back(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(history_.StepBack(true)) << "step " << i;
            timeline_.pop_back();
            ASSERT_EQ(PictureHash(), timeline_.back().picture) << "picture after step " << i + 1;
            ASSERT_EQ(RecordHash(), timeline_.back().record) << "record after step " << i + 1;
        }
    }

    RewindHistory history_;
    std::vector<Frame> timeline_;
    // Changes the record outside the game, just before the history keeps a
    // whole one: only a game's own writes are run again between two.
    std::function<void()> scribble_;
};

TEST_F(HistoryTest, StepsBackThroughExactFramesAndGoesOnFromThere) {
    Load("demo.ws");
    history_.Configure(1000, 64u << 20);
    Forward(100);
    Back(37);  // across two records kept as differences
    // A new past from there, with other buttons: the old future is gone.
    Forward(50, 5);
    Back(90);
    EXPECT_EQ(timeline_.size(), 24u);
}

TEST_F(HistoryTest, KeepsAtLeastItsFramesAndStopsAtTheOldest) {
    Load("demo.ws");
    const uint32_t limit = 40;
    history_.Configure(limit, 64u << 20);
    Forward(200);
    EXPECT_GE(history_.Frames(), limit);
    EXPECT_LT(history_.Frames(), limit + RewindHistory::kKeyInterval);
    const uint32_t steps = history_.Frames();
    Back(static_cast<int>(steps));
    const uint64_t oldest = RecordHash();
    EXPECT_EQ(history_.Frames(), 0u);
    EXPECT_FALSE(history_.StepBack(true));
    EXPECT_EQ(RecordHash(), oldest) << "a refused step leaves the machine alone";
}

// A game whose battery memory changes in many places every frame: the
// oldest frames go to keep the history within its bytes, and what is kept
// still comes back exactly.
TEST_F(HistoryTest, StaysWithinItsMemoryWhenMuchChanges) {
    Load("sramframe.ws");
    const size_t limit = 4u << 20;
    history_.Configure(100000, limit);
    std::mt19937 random(7);
    // 32 KiB scattered over the SRAM between two kept records.
    scribble_ = [&random] {
        for (int i = 0; i < 32768; ++i) ws_sram[random() % ws_sram_size] = static_cast<uint8_t>(random());
    };
    size_t most = 0;
    for (int f = 0; f < 300; ++f) {
        Forward(1);
        most = std::max(most, history_.Bytes());
        ASSERT_LE(history_.Bytes(), limit) << "frame " << f;
    }
    EXPECT_GT(most, limit / 2) << "the test changes enough to reach the limit";
    EXPECT_LT(history_.Frames(), 300u) << "the oldest frames went";
    EXPECT_GT(history_.Frames(), 2u * RewindHistory::kKeyInterval);
    Back(static_cast<int>(history_.Frames()));
}

TEST_F(HistoryTest, ClearedOffOrOnAnotherCartridgeItHoldsNothingOld) {
    Load("demo.ws");
    history_.Configure(1000, 64u << 20);
    Forward(40);
    history_.Clear();
    EXPECT_EQ(history_.Frames(), 0u);
    EXPECT_FALSE(history_.StepBack(true));

    // Another cartridge with other battery memory, not cleared by its owner:
    // the history starts again rather than mix the two.
    Forward(40);
    Load("sramframe.ws");
    timeline_.clear();
    Forward(3);
    EXPECT_EQ(history_.Frames(), 2u);
    Back(2);
    EXPECT_FALSE(history_.StepBack(true));

    history_.Configure(0, 64u << 20);
    EXPECT_FALSE(history_.Enabled());
    Forward(40);
    EXPECT_EQ(history_.Frames(), 0u);
    EXPECT_EQ(history_.Bytes(), 0u) << "off, it holds no memory";
}

// Ahead frames are shown and forgotten: the machine goes on as if they had
// never run, and the picture is the one those frames draw.
TEST(RunAhead, ShowsTheFrameAheadAndLeavesNoTrace) {
    ASSERT_EQ(ws_load_file(Cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
    std::vector<Frame> plain;
    for (int f = 0; f < 40; ++f) {
        ws_set_buttons(ButtonsAt(f));
        ws_run_frame(1);
        plain.push_back({PictureHash(), RecordHash()});
    }
    for (int n = 1; n <= RunAhead::kMaxFrames; ++n) {
        ASSERT_EQ(ws_load_file(Cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
        RunAhead ahead;
        int compared = 0;
        for (int f = 0; f + n < 40; ++f) {
            ws_set_buttons(ButtonsAt(f));
            ws_run_frame(1);
            // Ahead under the buttons held now: equal to the plain run only
            // while they do not change.
            bool held = true;
            for (int k = 1; k <= n; ++k) held = held && ButtonsAt(f + k) == ButtonsAt(f);
            const uint64_t shown = Fnv(ahead.Run(n), kPixels * sizeof(uint16_t));
            if (held) {
                EXPECT_EQ(shown, plain[f + n].picture) << "run-ahead " << n << " frame " << f;
                ++compared;
            }
            EXPECT_EQ(RecordHash(), plain[f].record) << "run-ahead " << n << " frame " << f;
            EXPECT_EQ(PictureHash(), plain[f].picture);
        }
        EXPECT_GT(compared, 20) << "run-ahead " << n;
    }
}

}  // namespace
