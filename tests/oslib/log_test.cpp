/*
 * Checks the log by reading the file it leaves on disk. LogUse names the file, LogOpen starts it
 * with a heading line, and LogPrint appends formatted entries, which needs both earlier steps. The
 * name outlives a single test, so the fixture clears it each time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os_log.h"
#include "temp_dir.h"

namespace {

class Log : public TempDirTest {
protected:
    // The name is cleared first, because a later test in the same process expects LogOpen to fail
    // while no name is set. The base call must stay, since it restores the working directory and
    // removes the temporary one.
    void TearDown() override {
        LogUse(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(Log, FirstLineThenEntriesAppended) {
    LogUse("log.zeblog");
    EXPECT_TRUE(LogOpen());
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n");
    LogPrint("ws_init rom:  %s \n", ".\\GAME\\WSC\\0171.ws");
    LogPrint("id %d dev %.2x\n", 7, 0x1A3);
    LogPrint("plain\n");
    // The file is read while the log is still in use, so each entry must have reached it by the
    // time LogPrint returns.
    EXPECT_EQ(Read("log.zeblog"),
              "===== Log On =====\nws_init rom:  .\\GAME\\WSC\\0171.ws \nid 7 dev 1A\nplain\n");
    // Opening again starts the file over, and the three entries are gone.
    EXPECT_TRUE(LogOpen());
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n");
}

TEST_F(Log, EntriesWithoutALogAreDropped) {
    LogUse("log.zeblog");
    // Naming the file is not enough: without LogOpen the entry is dropped and no file appears.
    LogPrint("lost\n");
    EXPECT_FALSE(Exists("log.zeblog"));
    LogOpen();
    // An entry must not bring back a file that was deleted after opening.
    std::filesystem::remove("log.zeblog");
    LogPrint("lost too\n");
    EXPECT_FALSE(Exists("log.zeblog"));
}

// Only the named file is ever written: log.zeblog files of other programs,
// here or anywhere below, stay as they are, and no name means no log.
TEST_F(Log, OnlyTheNamedFileIsWritten) {
    std::filesystem::create_directories("other/deep");
    Write("log.zeblog", "theirs");
    Write("other/log.zeblog", "theirs too");
    Write("other/deep/log.zeblog", "and this");
    // No name has been set yet, so this fails even though a log.zeblog lies in the working
    // directory.
    EXPECT_FALSE(LogOpen());
    LogPrint("nowhere\n");
    LogUse("state/zebwin/log.zeblog");
    EXPECT_TRUE(LogOpen()) << "the folders are made";
    LogPrint("x\n");
    EXPECT_EQ(Read("state/zebwin/log.zeblog"), "===== Log On =====\nx\n");
    EXPECT_EQ(Read("log.zeblog"), "theirs");
    EXPECT_EQ(Read("other/log.zeblog"), "theirs too");
    EXPECT_EQ(Read("other/deep/log.zeblog"), "and this");
}

// A relative name is taken against the working directory of LogUse.
TEST_F(Log, ARelativeNameStaysWhereItWasNamed) {
    std::filesystem::create_directories("a");
    LogUse("log.zeblog");
    EXPECT_EQ(std::string(LogPath()), dir_ + "/log.zeblog");
    LogOpen();
    // Moves away between opening and printing, so an entry resolved against the current directory
    // would land in a/.
    std::filesystem::current_path("a");
    LogPrint("1\n");
    // Read takes relative names, so the test must return before checking.
    std::filesystem::current_path(dir_);
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n1\n");
    EXPECT_FALSE(Exists("a/log.zeblog"));
}

TEST_F(Log, AFolderThatCannotBeMadeMeansNoLog) {
    // A plain file stands where the log's folder would have to be, and it must keep its content.
    Write("file", "x");
    LogUse("file/log.zeblog");
    EXPECT_FALSE(LogOpen());
    LogPrint("lost\n");
    EXPECT_EQ(Read("file"), "x");
}

TEST_F(Log, LongEntriesAreCutAt255) {
    LogUse("log.zeblog");
    LogOpen();
    std::string text(300, 'q');
    LogPrint("%s", text.c_str());
    // The limit is for the whole entry: 200 + 200 is cut to 255. No newline is added, so both
    // entries form one run of 510 letters.
    LogPrint("%s%s", text.substr(0, 200).c_str(), text.substr(0, 200).c_str());
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n" + std::string(255 + 255, 'q'));
}

}  // namespace
