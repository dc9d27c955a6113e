/*
 * Pins down how host key codes become engine keys and how Input tracks keys and mouse buttons from
 * frame to frame. Press and release calls change the state at once, the frame reads it, and
 * EndFrame then turns a fresh press into a plain hold and a release into up. The expected numbers
 * are bit sets: 1 held, 2 just pressed, 4 repeat, 8 just released.
 */
#include <gtest/gtest.h>

#include <map>

#include "Input.h"

namespace {

TEST(MapHostKey, WholeTableAndEveryOtherCodeIsOk) {
    std::map<uint32_t, int> listed = {
        {37, KEY_LEFT},  {39, KEY_RIGHT},  {38, KEY_UP},    {40, KEY_DOWN}, {32, KEY_SPACE},
        {27, KEY_ESCAPE}, {106, KEY_STAR}, {109, KEY_MINUS}, {13, KEY_OK},
    };
    for (uint32_t n = 0; n <= 9; ++n) {
        // Relies on KEY_0 to KEY_9 being consecutive, just as the host codes are.
        listed[48 + n] = KEY_0 + int(n);  // main keyboard digits
        listed[96 + n] = KEY_0 + int(n);  // keypad digits
    }
    for (uint32_t n = 0; n < 4; ++n) listed[116 + n] = KEY_F5 + int(n);
    // Runs past 255 so that codes beyond one byte are also shown to fall back to KEY_OK.
    for (uint32_t vk = 0; vk < 512; ++vk) {
        auto it = listed.find(vk);
        EXPECT_EQ(MapHostKey(vk), it == listed.end() ? KEY_OK : it->second) << "vk " << vk;
    }
    // Letters, Shift and F1 fall back to KEY_OK; the two 7s agree.
    EXPECT_EQ(MapHostKey('Q'), KEY_OK);
    EXPECT_EQ(MapHostKey(16), KEY_OK);
    EXPECT_EQ(MapHostKey(112), KEY_OK);
    // 103 is 96 + 7, the keypad 7. The literal numbers here fix the enum values themselves, which
    // the symbolic comparisons above would not notice changing.
    EXPECT_EQ(MapHostKey(103), 17);
    EXPECT_EQ(MapHostKey('7'), 17);
    EXPECT_EQ(KEY_2, 12);
    EXPECT_EQ(KEY_8, 18);
    EXPECT_EQ(MapHostKey(116), KEY_F5);
    EXPECT_EQ(MapHostKey(119), KEY_F8);
    EXPECT_EQ(MapHostKey(120), KEY_OK);
}

// One step is a transition (or none) followed by what the frame sees, then
// the frame's end.
struct Step {
    enum Kind { None, Down, Up } kind;
    int seen;
};

// The state is compared before EndFrame, since afterwards a 3 has already become 1 and an 8 has
// become 0.
void RunSteps(Input& input, int key, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].kind == Step::Down) input.KeyDown(key);
        if (steps[i].kind == Step::Up) input.KeyUp(key);
        EXPECT_EQ(input.keyState[key], steps[i].seen) << "step " << i;
        input.EndFrame();
    }
}

TEST(Input, TapReadsPressedThenHeldThenReleasedThenUp) {
    Input input;
    RunSteps(input, KEY_OK,
             {{Step::Down, 3}, {Step::None, 1}, {Step::None, 1}, {Step::Up, 8}, {Step::None, 0}, {Step::None, 0}});
    EXPECT_EQ(input.IsKeyHeld(KEY_OK), 0);
}

// While the key is held, each further KeyDown drops the pressed bit and flips the repeat bit,
// starting with it off: 3, 1, 5, 1, 5. Frames without a transition leave a 5 as it is, and the
// release replaces everything with 8.
TEST(Input, AutoRepeatAlternatesAndTheRepeatBitOutlivesFrameEnds) {
    Input input;
    RunSteps(input, KEY_UP,
             {{Step::Down, 3},
              {Step::Down, 1}, {Step::None, 1},
              {Step::Down, 5}, {Step::None, 5}, {Step::None, 5},
              {Step::Down, 1},
              {Step::Down, 5},
              {Step::Up, 8}, {Step::None, 0}});
    EXPECT_EQ(input.keyRepeat[KEY_UP], 0);
}

TEST(Input, KeyUpOfAKeyNotHeldKeepsItsStateButClearsAnyKeyDown) {
    Input input;
    input.KeyDown(KEY_LEFT);   // A
    input.KeyDown(KEY_RIGHT);  // B
    input.KeyUp(KEY_RIGHT);
    input.EndFrame();
    input.KeyUp(KEY_RIGHT);  // B again: not held any more
    // An ignored release leaves 0; had it been taken as real, the state would read 8.
    EXPECT_EQ(input.keyState[KEY_RIGHT], 0);
    input.KeyDown(KEY_RIGHT);
    input.KeyUp(KEY_RIGHT);
    // anyKeyDown is a single flag and not a count of held keys, so it can be 0 while IsKeyHeld
    // still reports a key.
    EXPECT_EQ(input.anyKeyDown, 0) << "cleared although A is still held";
    EXPECT_EQ(input.IsKeyHeld(KEY_LEFT), 1);
}

TEST(Input, ClearKeepsAnyKeyDownAndZeroesTheRest) {
    Input input;
    input.KeyDown(KEY_5);
    input.KeyDown(KEY_5);
    input.MouseDown(2, 40, 50);
    input.Clear();
    // After Clear this flag may be 1 with no key held, so it does not prove that a key is down.
    EXPECT_EQ(input.anyKeyDown, 1);
    EXPECT_EQ(input.keyState[KEY_5], 0);
    EXPECT_EQ(input.keyRepeat[KEY_5], 0);
    EXPECT_EQ(input.buttonState[2], 0);
    EXPECT_EQ(input.mouseX, 0);
    EXPECT_EQ(input.mouseY, 0);
}

TEST(Input, MouseButtons) {
    Input input;
    input.MouseDown(0, 10, 20);
    EXPECT_EQ(input.buttonState[0], 3);
    input.MouseDown(0, 11, 21);  // pressed twice without a release
    // The second press clears the pressed bit even without an EndFrame in between, yet still
    // updates the position.
    EXPECT_EQ(input.buttonState[0], 1);
    EXPECT_EQ(input.mouseX, 11);
    EXPECT_EQ(input.mouseY, 21);
    input.MouseMove(300, 200);
    input.MouseUp(0);
    EXPECT_EQ(input.buttonState[0], 8);
    EXPECT_EQ(input.mouseX, 300) << "the release does not move the pointer";
    input.EndFrame();
    EXPECT_EQ(input.buttonState[0], 0);
    input.MouseUp(1);  // never pressed
    EXPECT_EQ(input.buttonState[1], 0);
}

TEST(Input, CodesOutsideTheArraysAreIgnored) {
    Input input;
    input.KeyDown(KEY_COUNT);
    input.KeyDown(-1);
    input.MouseDown(3, 1, 1);
    input.MouseUp(-1);
    EXPECT_EQ(input.anyKeyDown, 0);
    EXPECT_EQ(input.IsKeyHeld(KEY_COUNT), 0);
    // The bad button is rejected before its coordinates are stored, so the pointer stays at 0.
    EXPECT_EQ(input.mouseX, 0);
}

}  // namespace
