// The save folder, whole files through kills, and when battery memory is
// written back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "SaveStore.h"

namespace {

namespace fs = std::filesystem;

class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zeb_saves_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }
    std::string dir_;
};

// A console frame on the player's clock.
constexpr uint32_t kFrameUs = 13250;
uint32_t g_now = 0;

// Runs `frames` console frames of BatteryFile::Tick, each a frame's time
// after the last; returns the writes finished by the end.
int TickFor(BatteryFile* file, int frames) {
    const int before = file->Writes();
    std::string message;
    for (int i = 0; i < frames; ++i) EXPECT_TRUE(file->Tick(g_now += kFrameUs, &message)) << message;
    EXPECT_TRUE(file->Wait(&message)) << message;
    return file->Writes() - before;
}

TEST(SaveFolder, DefaultFollowsXdgThenHome) {
    const std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Case {
        const char* xdg;
        const char* home;
        const char* want;
    } cases[] = {
        {"/x/data", "/home/p", "/x/data/zebwin/saves"},
        {"", "/home/p", "/home/p/.local/share/zebwin/saves"},
        {nullptr, "/home/p", "/home/p/.local/share/zebwin/saves"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(DefaultSaveDir(), c.want) << (c.xdg ? c.xdg : "(unset)");
    }
    oldXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
}

// Checked at start, made with its parents by the first file written.
TEST_F(SaveStoreTest, FolderIsCreatedByTheFirstWrite) {
    const std::string saves = dir_ + "/a/b/saves";
    std::string error;
    EXPECT_TRUE(PrepareFolder(saves, &error)) << error;
    EXPECT_FALSE(fs::exists(dir_ + "/a"));
    EXPECT_TRUE(fs::is_empty(dir_)) << "the probe is gone";
    ASSERT_TRUE(WriteFileAtomic(saves + "/game.sav", "x", 1, &error)) << error;
    EXPECT_EQ(Read(saves + "/game.sav"), std::vector<uint8_t>{'x'});
    EXPECT_TRUE(PrepareFolder(saves, &error)) << error;
    EXPECT_EQ(fs::directory_iterator(saves)->path().filename(), "game.sav") << "the probe file is gone";
}

// A regular file where a folder should be: fails even for root.
TEST_F(SaveStoreTest, FolderThatCannotBeMadeIsOneLine) {
    Write(dir_ + "/file", {1});
    std::string error;
    EXPECT_FALSE(PrepareFolder(dir_ + "/file/saves", &error));
    EXPECT_NE(error.find(dir_ + "/file/saves"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(PrepareFolder("", &error));
    // A folder where nothing can be made, though access() lets root in.
    EXPECT_FALSE(PrepareFolder("/proc/zebwin-saves", &error));
}

TEST_F(SaveStoreTest, AtomicWriteReplacesAndLeavesNoTemporary) {
    const std::string path = dir_ + "/game.sav";
    Write(path, {9, 9, 9});
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(path, "\x01\x02", 2, &error)) << error;
    EXPECT_EQ(Read(path), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Names(), std::vector<std::string>{"game.sav"});
    EXPECT_FALSE(WriteFileAtomic(dir_ + "/game.sav/inside.sav", "x", 1, &error));
    EXPECT_NE(error.find("game.sav/inside.sav"), std::string::npos) << error;
}

TEST_F(SaveStoreTest, LoadsAFileOfTheRightSize) {
    const std::string path = dir_ + "/game.sav";
    Write(path, std::vector<uint8_t>(16, 0x5A));
    std::vector<uint8_t> memory(16, 0);
    BatteryFile file;
    std::string message;
    EXPECT_EQ(file.Open(path, memory.data(), memory.size(), &message), BatteryFile::Opened::Loaded);
    EXPECT_EQ(memory, std::vector<uint8_t>(16, 0x5A));
    EXPECT_TRUE(message.empty());
    // Nothing changed: nothing to write at exit.
    EXPECT_TRUE(file.Flush(&message));
    EXPECT_EQ(file.Writes(), 0);
}

// Wrong sizes and a file that cannot be read: one line, blank memory, and
// the file is still the player's at the end of the run.
TEST_F(SaveStoreTest, RefusedFileIsNeverOverwritten) {
    struct Case {
        const char* name;
        size_t bytes;  // 0: a folder in the file's place
    } cases[] = {{"short", 15}, {"long", 17}, {"empty", 1}, {"unreadable", 0}};
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name + ".sav";
        if (c.bytes) Write(path, std::vector<uint8_t>(c.bytes == 1 ? 0 : c.bytes, 0x77));
        else fs::create_directory(path);
        const std::vector<uint8_t> before = c.bytes ? Read(path) : std::vector<uint8_t>{};
        std::vector<uint8_t> memory(16, 0xFF);
        BatteryFile file;
        std::string message;
        EXPECT_EQ(file.Open(path, memory.data(), memory.size(), &message), BatteryFile::Opened::Refused) << c.name;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(memory, std::vector<uint8_t>(16, 0xFF)) << c.name;
        memory[3] = 1;
        TickFor(&file, 400);
        EXPECT_TRUE(file.Flush(&message));
        EXPECT_EQ(file.Writes(), 0) << c.name;
        if (c.bytes) EXPECT_EQ(Read(path), before) << c.name;
        else EXPECT_TRUE(fs::is_directory(path));
    }
}

TEST_F(SaveStoreTest, WritesOnceTheGameHasBeenQuietForTwoSeconds) {
    const std::string path = dir_ + "/game.sav";
    std::vector<uint8_t> memory(64, 0);
    BatteryFile file;
    std::string message;
    ASSERT_EQ(file.Open(path, memory.data(), memory.size(), &message), BatteryFile::Opened::Missing);
    EXPECT_EQ(TickFor(&file, 400), 0);  // untouched memory: no file at all
    EXPECT_FALSE(fs::exists(path));
    // A game writing every few frames is never interrupted by a save...
    for (int i = 0; i < 100; ++i) {
        memory[i % 64] = static_cast<uint8_t>(i + 1);
        EXPECT_EQ(TickFor(&file, 5), 0);
    }
    // ...which comes between 2 and 2.5 seconds after its last write.
    EXPECT_EQ(TickFor(&file, BatteryFile::kIdleFrames - BatteryFile::kCheckEvery), 0);
    EXPECT_EQ(TickFor(&file, 45), 1);
    EXPECT_EQ(Read(path), memory);
    EXPECT_EQ(TickFor(&file, 400), 0);
    // A write that puts back the saved bytes is not saved again.
    memory[0] ^= 1;
    TickFor(&file, 2);
    memory[0] ^= 1;
    EXPECT_EQ(TickFor(&file, 400), 0);
    // Reset and exit write at once.
    memory[5] = 0xEE;
    EXPECT_TRUE(file.Flush(&message));
    EXPECT_EQ(Read(path), memory);
    EXPECT_EQ(file.Writes(), 2);
}

// A game that writes every frame never gives a quiet spell: its memory is
// still written, never more than 10 seconds after a change, and not much
// more often than that.
TEST_F(SaveStoreTest, ABusyGameIsSavedWithinTenSeconds) {
    const std::string path = dir_ + "/busy.sav";
    std::vector<uint8_t> memory(512 * 1024, 0);
    BatteryFile file;
    std::string message;
    ASSERT_EQ(file.Open(path, memory.data(), memory.size(), &message), BatteryFile::Opened::Missing);
    constexpr uint32_t kFrames = 60 * 1000000 / kFrameUs;  // a minute
    uint32_t oldest = 0, saved = 0;
    int writes = 0;
    for (uint32_t frame = 1; frame <= kFrames; ++frame) {
        // The frame number at both ends: a file mixed from two writes shows.
        std::memcpy(memory.data(), &frame, 4);
        std::memcpy(memory.data() + memory.size() - 4, &frame, 4);
        ASSERT_TRUE(file.Tick(g_now += kFrameUs, &message)) << message;
        ASSERT_TRUE(file.Wait(&message)) << message;
        if (file.Writes() != writes) {  // the file changes only with a write
            writes = file.Writes();
            const std::vector<uint8_t> bytes = Read(path);
            ASSERT_EQ(bytes.size(), memory.size());
            uint32_t tail = 0;
            std::memcpy(&saved, bytes.data(), 4);
            std::memcpy(&tail, bytes.data() + bytes.size() - 4, 4);
            ASSERT_EQ(saved, tail) << "frame " << frame;
        }
        // The change the file is missing first happened in frame saved + 1.
        const uint32_t age = saved == frame ? 0 : (frame - saved - 1) * kFrameUs;
        ASSERT_LE(age, 10000000u) << "frame " << frame << ", the file has frame " << saved;
        oldest = std::max(oldest, age);
    }
    EXPECT_GE(oldest, BatteryFile::kMaxAgeUs - kFrameUs) << "it waited for the bound, not written every frame";
    EXPECT_GE(file.Writes(), 6);
    EXPECT_LE(file.Writes(), 7);
}

TEST_F(SaveStoreTest, FailedWriteIsToldOnceThenRetried) {
    const std::string sub = dir_ + "/sub";
    fs::create_directory(sub);
    std::vector<uint8_t> memory(8, 0);
    BatteryFile file;
    std::string message;
    ASSERT_EQ(file.Open(sub + "/game.sav", memory.data(), memory.size(), &message), BatteryFile::Opened::Missing);
    // A file where the folder was: no write can get in.
    fs::remove(sub);
    Write(sub, {0});
    memory[0] = 1;
    int failures = 0, told = 0;
    for (int i = 0; i < 800; ++i) {
        message.clear();
        if (!file.Tick(g_now += kFrameUs, &message)) ++failures;
        if (!message.empty()) ++told;
        if (i % 100 == 99) {  // let the writes in flight finish now and then
            message.clear();
            if (!file.Wait(&message)) ++failures;
            if (!message.empty()) ++told;
        }
    }
    EXPECT_GE(failures, 2);
    EXPECT_EQ(told, 1);
    fs::remove(sub);
    TickFor(&file, 400);
    EXPECT_EQ(Read(sub + "/game.sav"), memory);
    // At exit a failure is always told.
    fs::remove_all(sub);
    Write(sub, {0});
    memory[1] = 1;
    message.clear();
    EXPECT_FALSE(file.Flush(&message));
    EXPECT_FALSE(message.empty());
}

// Generation g: 8 KiB whose bytes all follow from g, so a file cut short or
// mixed from two writes shows.
std::vector<uint8_t> Generation(uint32_t g) {
    std::vector<uint8_t> bytes(8192);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(g * 31 + i * 7 + (i >> 8));
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(g >> (8 * i));
    return bytes;
}

// The generation a whole file holds, or -1.
int64_t WholeGeneration(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != 8192) return -1;
    const uint32_t g = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    return bytes == Generation(g) ? int64_t(g) : -1;
}

// A process that saves in a loop, killed at random moments: the save file
// is always one whole generation, never older than the last one seen, and
// the next start clears the temporary files a kill left.
TEST_F(SaveStoreTest, KilledWhileSavingLeavesAWholeFile) {
    const std::string path = dir_ + "/game.sav";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(path, Generation(0).data(), 8192, &error)) << error;
    std::mt19937 random(1234);
    int64_t last = 0;
    int leftovers = 0, newer = 0;
    for (int run = 0; run < 300; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<uint8_t> memory(8192);
            BatteryFile file;
            std::string message;
            file.Open(path, memory.data(), memory.size(), &message);
            for (uint32_t g = static_cast<uint32_t>(WholeGeneration(memory)) + 1;; ++g) {
                const std::vector<uint8_t> next = Generation(g);
                std::copy(next.begin(), next.end(), memory.begin());
                if (!file.Flush(&message)) _exit(2);
            }
        }
        // A whole write takes two flushes to disk: milliseconds, tens of them
        // on a busy machine, so some kills must come that late.
        usleep(std::uniform_int_distribution<useconds_t>(0, 25000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << " status " << status;
        const int64_t g = WholeGeneration(Read(path));
        ASSERT_GE(g, last) << "run " << run;
        newer += g > last;
        last = g;
        for (const std::string& name : Names())
            if (name != "game.sav") {
                EXPECT_EQ(name.rfind(".game.sav.tmp-", 0), 0u) << name;
                ++leftovers;
            }
    }
    // The kills must have landed between writes as well as after some.
    EXPECT_GT(newer, 0);
    std::printf("kills: %d advanced the file, %d left a temporary file\n", newer, leftovers);
    std::vector<uint8_t> memory(8192);
    BatteryFile file;
    std::string message;
    EXPECT_EQ(file.Open(path, memory.data(), memory.size(), &message), BatteryFile::Opened::Loaded);
    EXPECT_EQ(Names(), std::vector<std::string>{"game.sav"});
}

}  // namespace
