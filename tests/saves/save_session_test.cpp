// The application's saves with our own cartridges on the headless host:
// battery memory across runs, resets and bad files, and save states.
#include <gtest/gtest.h>

#include "every_cartridge.h"
#include "headless_app_test.h"
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EmulatorApp.h"
#include "HeadlessHost.h"
#include "Input.h"
#include "StateFile.h"
#include "host_keys.h"
#include "os_sys.h"
#include "ws.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kMagic = 0x5A42;  // what the boot counters keep in word 0

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Blocks the boot counters show in the top row: cells whose centre differs
// from the row's far right.
int ShownCount() {
    const uint16_t* frame = ws_frame_buffer();
    const uint16_t background = frame[4 * WS_SCREEN_WIDTH + WS_SCREEN_WIDTH - 4];
    int count = 0;
    while (count < 28 && frame[4 * WS_SCREEN_WIDTH + count * 8 + 4] != background) ++count;
    return count;
}

// The count the battery file holds; -1 when the file is missing or not ours.
int SavedCount(const fs::path& path) {
    std::vector<uint8_t> bytes(4);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), 4);
    if (bytes.size() < 4 || (bytes[0] | bytes[1] << 8) != kMagic) return -1;
    return bytes[2] | bytes[3] << 8;
}

// A state file's CRC made right again after an edit.
void Reseal(std::vector<uint8_t>* bytes) {
    bytes->resize(bytes->size() - 4);
    const uint32_t crc = Crc32(bytes->data(), bytes->size());
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

// A copy of a state file with bytes of one section replaced, resealed.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, const std::string& section, size_t offset, const void* value,
                             size_t size) {
    size_t pos = 8 + 5 * 4;  // magic, version, model, CRC, size, count
    while (pos < bytes.size() - 4) {
        const size_t length = bytes[pos];
        const std::string name(bytes.begin() + static_cast<long>(pos) + 1,
                               bytes.begin() + static_cast<long>(pos + 1 + length));
        pos += 1 + length;
        const uint32_t bytesIn = bytes[pos] | bytes[pos + 1] << 8 | bytes[pos + 2] << 16 | uint32_t(bytes[pos + 3]) << 24;
        pos += 4;
        if (name == section) {
            std::memcpy(bytes.data() + pos + offset, value, size);
            Reseal(&bytes);
            return bytes;
        }
        pos += bytesIn;
    }
    ADD_FAILURE() << "no section " << section;
    return bytes;
}

class SaveSessionTest : public HeadlessAppTest {
protected:
    void SetUp() override {
        HeadlessAppTest::SetUp();
        saves_ = dir_ / "saves";
    }
    // Copies one of our cartridges into the test folder and starts it.
    EmulatorApp& Start(const char* cart, const fs::path& saveDir = {}, const char* as = nullptr) {
        app_.reset();
        const fs::path rom = dir_ / (as ? as : cart);
        if (!fs::exists(rom)) fs::copy_file(fs::path(ZEB_CARTRIDGE_DIR) / cart, rom);
        app_ = std::make_unique<EmulatorApp>(host_->Context());
        rom_ = rom.string();
        app_->SetRomPath(rom_.c_str());
        app_->SetSaveFolders(saveDir.empty() ? saves_.string() : saveDir.string(), "");
        EXPECT_EQ(app_->Init(), 0);
        EXPECT_TRUE(app_->Started());
        return *app_;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) app_->RunFramesAt(app_->LastRunTime() + kConsoleFrameUs);
    }
    void Stop() {
        app_->Exit();
        app_.reset();
    }
    std::string Log() const {
        std::ifstream in(dir_ / "log.zeblog", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Tap(int key) {
        app_->input->KeyDown(key);
        Run(1);
        app_->input->KeyUp(key);
        Run(1);
    }
    // Everything the state sections hold, to tell whether a load changed it.
    static std::vector<uint8_t> Record() {
        WsStateSection sections[32];
        const int count = ws_state_sections(sections, 32);
        std::vector<uint8_t> all;
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = static_cast<const uint8_t*>(sections[i].data);
            all.insert(all.end(), p, p + sections[i].size);
        }
        return all;
    }

    fs::path saves_;
    std::string rom_;
};

// Each start adds one boot to the battery memory, through SRAM or through
// the EEPROM's command set: three runs in one folder count 3.
TEST_F(SaveSessionTest, BootCountSurvivesThreeRuns) {
    const struct {
        const char* cart;
        size_t bytes;
    } cases[] = {{"sramboot.ws", 8192}, {"eepboot.ws", 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cart);
        const fs::path sav = saves_ / (fs::path(c.cart).stem().string() + ".sav");
        for (int run = 1; run <= 3; ++run) {
            Start(c.cart);
            Run(30);
            EXPECT_EQ(ShownCount(), run);
            Stop();
            EXPECT_EQ(SavedCount(sav), run);
            EXPECT_EQ(fs::file_size(sav), c.bytes);
        }
    }
    // A cartridge without battery memory gets no file; the console's
    // EEPROM was never changed, so it has none either.
    Start("demo.ws");
    Run(30);
    Stop();
    EXPECT_EQ(std::vector<std::string>({"eepboot.sav", "sramboot.sav"}), [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(saves_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }());
}

// Temporary files a kill left in the middle of a write are removed at the
// next start; another program's are not touched.
TEST_F(SaveSessionTest, LeftoversOfAKilledWriteAreRemovedAtStart) {
    fs::create_directories(saves_);
    const char* const ours[] = {".sramboot.sav.tmp-QwErTy", ".sramboot.st3.tmp-AbC123", ".sramboot.st0.tmp-zzzzzz"};
    const char* const theirs[] = {".other.txt.tmp-AbC123", ".sramboot.st3.tmp-toolong1", "sramboot.st3.tmp-AbC123"};
    for (const char* name : ours) std::ofstream(saves_ / name) << "x";
    for (const char* name : theirs) std::ofstream(saves_ / name) << "x";
    Start("sramboot.ws");
    for (const char* name : ours) EXPECT_FALSE(fs::exists(saves_ / name)) << name;
    for (const char* name : theirs) EXPECT_TRUE(fs::exists(saves_ / name)) << name;
}

// Written once the game has left its memory alone for about two seconds,
// without waiting for the exit.
TEST_F(SaveSessionTest, WrittenAfterAQuietSpell) {
    const fs::path sav = saves_ / "sramboot.sav";
    Start("sramboot.ws");
    Run(100);
    app_->Saves().Settle();
    EXPECT_FALSE(fs::exists(sav)) << "not yet two seconds";
    Run(100);
    app_->Saves().Settle();
    EXPECT_EQ(SavedCount(sav), 1);
}

// A game that writes its battery memory every frame never leaves it quiet
// for two seconds: the file still follows it, never more than 10 seconds
// of the player's time behind.
TEST_F(SaveSessionTest, AGameThatWritesEveryFrameIsSavedWithinTenSeconds) {
    const fs::path sav = saves_ / "sramtick.sav";
    constexpr int kTenSeconds = static_cast<int>(10000000 / kConsoleFrameUs);
    Start("sramtick.ws");
    int behindMost = 0;
    for (int second = 0; second < 30; ++second) {
        for (int i = 0; i < 75; ++i) {
            Run(1);
            app_->Saves().Settle();
            const int counted = ws_sram[2] | ws_sram[3] << 8;
            const int saved = std::max(SavedCount(sav), 0);
            ASSERT_LE(counted - saved, kTenSeconds) << "second " << second;
            behindMost = std::max(behindMost, counted - saved);
        }
    }
    EXPECT_GT(behindMost, kTenSeconds / 2) << "saved at the bound, not every frame";
    EXPECT_EQ(fs::file_size(sav), 512u * 1024);
}

// The quit key acts only once held for about a second, and what it saves
// is the memory before its reset: each run that ends with it adds exactly
// one start to the count, however many frames run after the key.
TEST_F(SaveSessionTest, TheQuitKeySavesTheGameAsItWas) {
    const fs::path sav = saves_ / "sramboot.sav";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EmulatorApp& app = Start("sramboot.ws");
        Run(30);
        ASSERT_EQ(ShownCount(), run);
        // A slip onto 9: the hint, and the game goes on.
        app.input->KeyDown(KEY_9);
        Run(40);
        EXPECT_EQ(app.MessageAt(os_time_us()), "hold 9 to quit");
        app.input->KeyUp(KEY_9);
        Run(100);
        const uint64_t before = app.ConsoleFramesRun();
        EXPECT_GT(before, 150u) << "still playing";
        app.input->KeyDown(KEY_9);
        Run(static_cast<int>(kQuitHoldUs / kConsoleFrameUs) + 2);
        const uint64_t atQuit = app.ConsoleFramesRun();
        EXPECT_LT(atQuit, before + kQuitHoldUs / kConsoleFrameUs + 2);
        EXPECT_EQ(SavedCount(sav), run) << "written at once, before the reset";
        Run(60);  // the pump still runs frames until it takes the quit
        EXPECT_EQ(app.ConsoleFramesRun(), atQuit) << "no frame runs after the quit key";
        app.input->KeyUp(KEY_9);
        Stop();
        EXPECT_EQ(SavedCount(sav), run);
    }
}

// A cartridge dropped on the window: the old game's memory goes to its own
// file first, a cartridge without battery memory writes nothing, and no game
// is ever saved under another's name. Dropping the first game back goes on
// counting.
TEST_F(SaveSessionTest, DroppedCartridgesKeepEachGamesSave) {
    const fs::path sramboot = saves_ / "sramboot.sav", eepboot = saves_ / "eepboot.sav";
    for (const char* cart : {"demo.ws", "eepboot.ws"}) fs::copy_file(fs::path(ZEB_CARTRIDGE_DIR) / cart, dir_ / cart);
    EmulatorApp& app = Start("sramboot.ws");
    Run(30);
    ASSERT_EQ(ShownCount(), 1);
    // Dropped before the quiet spell: written at the swap, as it was.
    app.FileDropped((dir_ / "demo.ws").c_str());
    EXPECT_EQ(SavedCount(sramboot), 1);
    const std::vector<uint8_t> saved = ReadBytes(sramboot);
    Run(400);
    app.Saves().Settle();
    EXPECT_EQ(ReadBytes(sramboot), saved) << "the demo's blank memory never reaches the old game's file";
    EXPECT_FALSE(fs::exists(saves_ / "demo.sav"));

    app.FileDropped((dir_ / "eepboot.ws").c_str());
    Run(400);
    app.Saves().Settle();
    EXPECT_EQ(SavedCount(eepboot), 1);
    EXPECT_EQ(ReadBytes(sramboot), saved);

    // A drop that fails leaves the running game and its saves alone.
    testing::internal::CaptureStderr();
    app.FileDropped((dir_ / "missing.ws").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "zebwin: cannot load cartridge " + (dir_ / "missing.ws").string() + ": no such file\n");
    EXPECT_EQ(app.MessageAt(os_time_us()), "cannot load missing.ws: no such file");
    EXPECT_NE(Log().find("cannot load cartridge " + (dir_ / "missing.ws").string() + ": no such file\n"),
              std::string::npos);
    Run(5);
    EXPECT_EQ(ShownCount(), 1) << "eepboot plays on";

    app.FileDropped(rom_.c_str());
    Run(30);
    EXPECT_EQ(ShownCount(), 2);
    Stop();
    EXPECT_EQ(SavedCount(sramboot), 2);
    EXPECT_EQ(SavedCount(eepboot), 1);
    EXPECT_FALSE(fs::exists(saves_ / "demo.sav"));
}

// A write that fails while playing: told on stderr, in the log and on the
// screen with its reason, once; it goes through once the folder is back.
TEST_F(SaveSessionTest, AFailedWriteIsToldWithItsReason) {
    EmulatorApp& app = Start("sramboot.ws");
    fs::create_directories(saves_);
    Run(10);
    fs::remove_all(saves_);
    WriteBytes(saves_, {0});  // a file where the folder was
    testing::internal::CaptureStderr();
    Run(400);
    app.Saves().Settle();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("zebwin: cannot write " + (saves_ / "sramboot.sav").string() + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(app.Saves().Message(), "sramboot.sav not saved: Not a directory");
    EXPECT_NE(Log().find("saves: cannot write " + (saves_ / "sramboot.sav").string()), std::string::npos);
    fs::remove(saves_);
    Run(400);
    Stop();
    EXPECT_EQ(SavedCount(saves_ / "sramboot.sav"), 1);
}

TEST_F(SaveSessionTest, BadSaveFilesAreLeftAlone) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: a folder in the file's place
        const char* says;            // on the screen, after the file's name
    } cases[] = {
        {"too short", std::vector<uint8_t>(100, 0x42), "it is not 8192 bytes long"},
        {"too long", std::vector<uint8_t>(8193, 0x42), "it is not 8192 bytes long"},
        {"unreadable", {}, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(saves_);
        fs::create_directories(saves_);
        const fs::path sav = saves_ / "sramboot.sav";
        if (c.bytes.empty()) fs::create_directory(sav);
        else WriteBytes(sav, c.bytes);
        testing::internal::CaptureStderr();
        Start("sramboot.ws");
        const std::string shown = app_->Saves().Message();
        Run(400);
        Stop();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("zebwin: save file " + sav.string() + " not used (", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(Log().find("saves: save file " + sav.string() + " not used ("), std::string::npos) << Log();
        EXPECT_EQ(shown, "sramboot.sav not used: " + std::string(c.says));
        if (c.bytes.empty()) EXPECT_TRUE(fs::is_directory(sav));
        else EXPECT_EQ(ReadBytes(sav), c.bytes);
        EXPECT_EQ(ShownCount(), 1) << "blank memory";
    }
}

TEST_F(SaveSessionTest, UnwritableFolderIsToldAtStartAndExit) {
    WriteBytes(dir_ / "file", {1});
    const fs::path bad = dir_ / "file" / "saves";
    testing::internal::CaptureStderr();
    Start("sramboot.ws", bad);
    EXPECT_EQ(app_->Saves().Message().rfind("nothing will be saved: cannot create " + bad.string() + ": ", 0), 0u)
        << app_->Saves().Message();
    Run(30);
    EXPECT_EQ(ShownCount(), 1) << "the game runs";
    const std::string atStart = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    Stop();
    const std::string atExit = testing::internal::GetCapturedStderr();
    EXPECT_EQ(atStart.rfind("zebwin: cannot create " + bad.string() + ": ", 0), 0u) << atStart;
    EXPECT_NE(atStart.find("nothing will be saved\n"), std::string::npos) << atStart;
    EXPECT_EQ(std::count(atStart.begin(), atStart.end(), '\n'), 1) << atStart;
    EXPECT_EQ(atExit, "zebwin: nothing was saved: " + bad.string() + " cannot be written\n");
}

TEST_F(SaveSessionTest, StateKeysSaveLoadAndPickSlots) {
    EmulatorApp& app = Start("demo.ws");
    Run(10);
    Tap(KEY_F8);
    EXPECT_EQ(app.Saves().Message(), "Slot 1");
    Tap(KEY_F7);
    EXPECT_EQ(app.Saves().Message(), "State 1 is empty");
    // Keys act before the update's frame, so the record compared is the
    // one a frame after the save and a frame after the load.
    app.input->KeyDown(KEY_F5);
    Run(1);
    const std::vector<uint8_t> saved = Record();
    app.input->KeyUp(KEY_F5);
    EXPECT_EQ(app.Saves().Message(), "State 1 saved");
    EXPECT_TRUE(fs::exists(saves_ / "demo.st1"));
    Run(40);
    EXPECT_NE(Record(), saved);
    app.input->KeyDown(KEY_F7);
    Run(1);
    EXPECT_EQ(app.Saves().Message(), "State 1 loaded");
    EXPECT_EQ(Record(), saved);
    app.input->KeyUp(KEY_F7);
    for (int i = 0; i < 3; ++i) Tap(KEY_F6);
    EXPECT_EQ(app.Saves().Message(), "Slot 8") << "slots wrap from 0 to 9";
    // The line is on the screen's text layer for a few seconds, then gone.
    Run(SaveSession::kMessageFrames);
    EXPECT_EQ(app.Saves().Message(), "");
}

// Loaded while paused, a state shows its own picture at once.
TEST_F(SaveSessionTest, AStateLoadedWhilePausedShowsItsPicture) {
    EmulatorApp& app = Start("demo.ws");
    Run(10);
    ASSERT_TRUE(app.Saves().SaveState());
    const std::vector<uint16_t> savedPicture(app.FrameBuffer(), app.FrameBuffer() + kConsoleWidth * kConsoleHeight);
    app.input->HostKeyDown(HostVk::Right);  // the ball moves away
    Run(60);
    app.input->HostKeyUp(HostVk::Right);
    ASSERT_NE(std::vector<uint16_t>(app.FrameBuffer(), app.FrameBuffer() + kConsoleWidth * kConsoleHeight),
              savedPicture);
    app.input->HostKeyDown(HostVk::LetterA + ('P' - 'A'));
    Run(1);
    app.input->HostKeyUp(HostVk::LetterA + ('P' - 'A'));
    app.input->EndFrame();
    ASSERT_TRUE(app.Paused());
    const uint64_t framesRun = app.ConsoleFramesRun();
    Tap(KEY_F7);
    EXPECT_EQ(app.Saves().Message(), "State 0 loaded");
    EXPECT_EQ(app.ConsoleFramesRun(), framesRun) << "still paused";
    EXPECT_EQ(std::vector<uint16_t>(app.FrameBuffer(), app.FrameBuffer() + kConsoleWidth * kConsoleHeight),
              savedPicture);
}

// A state from another cartridge, a damaged one and one from another
// format version: one line each, and the running game is not touched.
TEST_F(SaveSessionTest, ForeignAndDamagedStatesAreRefused) {
    Start("vidmono.ws");
    Run(5);
    ASSERT_TRUE(app_->Saves().SaveState());
    Stop();
    EmulatorApp& app = Start("demo.ws");
    Run(5);
    ASSERT_TRUE(app.Saves().SaveState());
    const std::vector<uint8_t> good = ReadBytes(saves_ / "demo.st0");

    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 3] ^= 0x01;
    std::vector<uint8_t> newer = good;
    newer[8] = kStateVersion + 1;  // resealed, so only the version is wrong
    Reseal(&newer);
    // Records whose checksum is right but that do not fit this machine.
    const WsMachine& m = ws_machine;
    const uint32_t bigSram = 0x10000;
    const uint8_t mono = 0, sramCode = 0x01;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"another cartridge", ReadBytes(saves_ / "vidmono.st0"), "made with another cartridge"},
        {"one byte flipped", flipped, "damaged"},
        {"another version", newer, "another version"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100), "damaged"},
        {"a battery it has not", Patched(good, "memory", offsetof(WsMemoryState, sram_size), &bigSram, 4),
         "battery memory does not fit"},
        {"another header", Patched(good, "cart", 5, &sramCode, 1), "another cartridge header"},
        {"another model", Patched(good, "system", 0, &mono, 1), "another model"},
    };
    ASSERT_EQ(m.system.color, 1) << "the demo runs on the Color";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(saves_ / "demo.st0", c.bytes);
        Run(3);
        const std::vector<uint8_t> before = Record();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.Saves().LoadState());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.Saves().Message().rfind("State 0 not loaded: ", 0), 0u) << app.Saves().Message();
        EXPECT_NE(app.Saves().Message().find(c.says), std::string::npos) << app.Saves().Message();
        EXPECT_EQ(err.rfind("zebwin: State 0 not loaded from ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(Record(), before);
    }
    WriteBytes(saves_ / "demo.st0", good);
    EXPECT_TRUE(app.Saves().LoadState());

    // Counters past what running leaves in them are brought back in range.
    const uint32_t huge = 0xFFFFFFF0;
    const int32_t overshoot = INT32_MIN;
    std::vector<uint8_t> wild = Patched(good, "sound", offsetof(WsSoundState, sample_cycles), &huge, 4);
    wild = Patched(wild, "driver", offsetof(WsDriverState, overshoot), &overshoot, 4);
    wild = Patched(wild, "sound", offsetof(WsSoundState, line_cycles), &huge, 4);
    WriteBytes(saves_ / "demo.st0", wild);
    ASSERT_TRUE(app.Saves().LoadState());
    EXPECT_LT(ws_machine.sound.sample_cycles, 128u);
    EXPECT_GE(ws_machine.driver.overshoot, -(1 << 20));
    EXPECT_LT(ws_machine.sound.line_cycles, 256u + 128u);
    Run(3);
}

struct FrameTrace {
    std::vector<uint64_t> frames;
    uint64_t audio = 1469598103934665603ull;
};


// Save at frame N, run M frames, load, run M again: the same pictures and
// sound, on every cartridge we have.
TEST_F(SaveSessionTest, LoadedStateReplaysExactly) {
    constexpr int kN = 50, kM = 60;
    const std::vector<fs::path> carts = AllCartridges();
    ASSERT_GE(carts.size(), 7u);
    for (const fs::path& path : carts) {
        SCOPED_TRACE(path.string());
        fs::copy_file(path, dir_ / path.filename(), fs::copy_options::overwrite_existing);
        EmulatorApp& app = Start(path.filename().string().c_str());
        FrameTrace trace;
        WsCallbacks callbacks;
        callbacks.user = &trace;
        callbacks.audio = [](void* user, const int16_t* stereo, uint32_t frames) {
            FrameTrace* t = static_cast<FrameTrace*>(user);
            t->audio = Fnv(stereo, frames * 4, t->audio);
        };
        ws_set_callbacks(callbacks);
        // Buttons held in a pattern, so input state is part of what must match.
        auto run = [&](int frames) {
            trace.audio = FrameTrace{}.audio;  // each run's sound from the same start
            std::vector<uint64_t> hashes;
            for (int i = 0; i < frames; ++i) {
                ws_set_buttons(static_cast<uint32_t>(i / 7) & 0x7F);
                ws_run_frame(1);
                hashes.push_back(Fnv(ws_frame_buffer(), WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT * 2, trace.audio));
            }
            return hashes;
        };
        run(kN);
        ASSERT_TRUE(app.Saves().SaveState());
        const std::vector<uint64_t> first = run(kM);
        const std::vector<uint8_t> end = Record();
        ASSERT_TRUE(app.Saves().LoadState());
        const std::vector<uint64_t> second = run(kM);
        EXPECT_EQ(first, second);
        // Still pictures hash alike anyway; the whole machine must match too.
        EXPECT_TRUE(Record() == end);
        EXPECT_NE(first.front(), 0u);
        ws_set_callbacks(WsCallbacks{});
        Stop();
    }
}

}  // namespace
