#include <filesystem>
#include <string>

#include "os_log.h"
#include "temp_dir.h"

namespace {

using Log = TempDirTest;

TEST_F(Log, FirstLineThenEntriesAppended) {
    LogOpen();
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n");
    LogPrint("ws_init rom:  %s \n", ".\\GAME\\WSC\\0171.ws");
    LogPrint("id %d dev %.2x\n", 7, 0x1A3);
    LogPrint("plain\n");
    EXPECT_EQ(Read("log.zeblog"),
              "===== Log On =====\nws_init rom:  .\\GAME\\WSC\\0171.ws \nid 7 dev 1A\nplain\n");
    LogOpen();
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n");
}

TEST_F(Log, EntriesWithoutALogAreDropped) {
    LogPrint("lost\n");
    EXPECT_FALSE(Exists("log.zeblog"));
    LogOpen();
    std::filesystem::remove("log.zeblog");
    LogPrint("lost too\n");
    EXPECT_FALSE(Exists("log.zeblog"));
}

TEST_F(Log, ACopyFoundFirstInTheTreeReceivesTheEntries) {
    std::filesystem::create_directory("a");
    Write("a/log.zeblog", "");
    LogOpen();
    LogPrint("x\n");
    EXPECT_EQ(Read("a/log.zeblog"), "===== Log On =====\nx\n");
    EXPECT_FALSE(Exists("log.zeblog"));
}

// The log is looked for again when it is no longer where it was found and
// when the working directory changes, not for every entry.
TEST_F(Log, TheLogIsFollowedWhenItMovesOrTheWorkingDirectoryChanges) {
    std::filesystem::create_directories("a/b");
    LogOpen();
    LogPrint("1\n");
    Write("a/log.zeblog", "");  // a second copy: the one in use stays
    LogPrint("2\n");
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n1\n2\n");
    std::filesystem::remove("log.zeblog");
    LogPrint("3\n");
    EXPECT_EQ(Read("a/log.zeblog"), "3\n");

    const std::filesystem::path top = std::filesystem::current_path();
    std::filesystem::current_path("a/b");
    LogPrint("lost\n");  // nothing under a/b
    Write("log.zeblog", "");
    LogPrint("still lost\n");  // not looked for again until the next change
    std::filesystem::current_path(top / "a");
    LogPrint("4\n");  // the walk meets b/ before log.zeblog
    std::filesystem::current_path(top);
    EXPECT_EQ(Read("a/log.zeblog"), "3\n");
    EXPECT_EQ(Read("a/b/log.zeblog"), "4\n");
}

TEST_F(Log, LongEntriesAreCutAt255) {
    LogOpen();
    std::string text(300, 'q');
    LogPrint("%s", text.c_str());
    LogPrint("%s%s", text.substr(0, 200).c_str(), text.substr(0, 200).c_str());
    EXPECT_EQ(Read("log.zeblog"), "===== Log On =====\n" + std::string(255 + 255, 'q'));
}

}  // namespace
