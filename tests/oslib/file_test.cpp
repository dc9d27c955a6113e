/*
 * Checks file access, file search and path splitting, mostly against real files on disk. The file
 * tests prepare content with the fixture's helpers, work through OsFile handles and compare the
 * bytes on disk after closing them. An open writer excludes other opens, so a handle left open
 * would make a later open of the same file fail. Expected results differ from the C library in
 * places: "r+" only writes, and os_fread counts bytes.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "os_file.h"
#include "temp_dir.h"

namespace {

using FileApi = TempDirTest;

// One open of "f": the state before it, whether it succeeds, and what is left once the handle is
// closed.
struct ModeCase {
    const char* mode;
    bool existing;      // "f" holds "hello" before the open
    bool opens;
    const char* write;  // written right after the open when it succeeds
    const char* after;  // content of "f" afterwards, nullptr: no file
};

TEST_F(FileApi, ModeStringsDecideAccessCreationAndPosition) {
    const ModeCase cases[] = {
        {"r", true, true, "", "hello"},
        {"r", false, false, "", nullptr},
        {"rb", true, true, "", "hello"},
        {"rw", true, true, "ab", "ab"},       // 'w' truncates, 'r' adds nothing
        {"rw", false, true, "ab", "ab"},      // and creates
        {"w", true, true, "", ""},
        {"wb+", false, true, "x", "x"},
        {"x", true, false, "", "hello"},      // unknown letter: nothing touched
        {"x", false, false, "", nullptr},
        {"rq", false, false, "", nullptr},
        {"a", false, false, "", nullptr},     // "a" never creates
        {"a", true, true, "!", "hello!"},     // and writes after the last byte
        {"ab", true, true, "!", "hello!"},
        {"r+", true, true, "J", "Jello"},     // write access, content kept, position 0
        {"r+", false, false, "", nullptr},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.existing ? " existing" : " missing"));
        // Removes what the previous case left, since a leftover "f" would turn a "missing" case
        // into an existing one.
        std::filesystem::remove("f");
        if (c.existing) Write("f", "hello");
        OsFile* f = os_fopen("f", c.mode);
        ASSERT_EQ(f != nullptr, c.opens);
        if (f) {
            std::size_t n = std::strlen(c.write);
            EXPECT_EQ(os_write(c.write, n, f), n);
            os_fclose(f);
        }
        if (c.after)
            EXPECT_EQ(Read("f"), c.after);
        else
            EXPECT_FALSE(Exists("f"));
    }
}

TEST_F(FileApi, WriteAccessNeverReadsAndReadAccessNeverWrites) {
    Write("f", "hello");
    // "r+" gives write access without read access, so both reads fail although the file has 5
    // bytes. On the "r" handle further down, refused writes report 0, not -1.
    OsFile* f = os_fopen("f", "r+");
    ASSERT_NE(f, nullptr);
    char buf[4];
    EXPECT_EQ(os_fread(buf, 1, 4, f), 0u);
    EXPECT_EQ(os_fgetc(f), -1);
    os_fclose(f);
    f = os_fopen("f", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(os_fwrite("zz", 1, 2, f), 0u);
    EXPECT_EQ(os_fputc('z', f), 0);
    EXPECT_EQ(os_fputs("zz", f), 0);
    os_fclose(f);
    EXPECT_EQ(Read("f"), "hello");
}

TEST_F(FileApi, OpeningNeverChangesPermissions) {
    Write("ro", "data");
    ASSERT_EQ(chmod("ro", 0444), 0);
    OsFile* f = os_fopen("ro", "r+");
    if (f) os_fclose(f);  // only succeeds where permissions are not enforced (root)
    struct stat st;
    ASSERT_EQ(stat("ro", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(FileApi, ReadCountsBytesNotElements) {
    Write("ten", "0123456789");
    OsFile* f = os_fopen("ten", "rb");
    ASSERT_NE(f, nullptr);
    char buf[12] = {};
    // Asks for 4 * 3 = 12 bytes and gets the 10 there are, where C's fread would report 2 whole
    // elements. The untouched zeros in buf end the string compared next.
    EXPECT_EQ(os_fread(buf, 4, 3, f), 10u);
    EXPECT_EQ(std::string(buf), "0123456789");
    EXPECT_EQ(os_fread(buf, 1, 1, f), 0u);
    // A size times count past size_t reads nothing into the small buffer.
    ASSERT_EQ(os_fseek(f, 0, 0), 0);
    // The product wraps to SIZE_MAX / 2 - 2, still more than the file holds, so a call that went
    // on with it would return 10 and move the position.
    EXPECT_EQ(os_fread(buf, SIZE_MAX / 2, 3, f), 0u);
    EXPECT_EQ(os_ftell(f), 0);
    os_fclose(f);
}

TEST_F(FileApi, EndTestLeavesThePositionAlone) {
    Write("empty", "");
    Write("abc", "abc");
    OsFile* f = os_fopen("empty", "r");
    ASSERT_NE(f, nullptr);
    // True before any read, unlike C's feof, which needs a read to hit the end first. Below, "abc"
    // reports its end right after 'c'.
    EXPECT_EQ(os_feof(f), 1);
    os_fclose(f);

    f = os_fopen("abc", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(os_fgetc(f), 'a');
    EXPECT_EQ(os_feof(f), 0);
    EXPECT_EQ(os_ftell(f), 1);
    EXPECT_EQ(os_fgetc(f), 'b');
    EXPECT_EQ(os_fgetc(f), 'c');
    EXPECT_EQ(os_feof(f), 1);
    EXPECT_EQ(os_fgetc(f), -1);
    os_fclose(f);
}

TEST_F(FileApi, PositionsAndSizes) {
    Write("f", std::string("\x01\xFF\x34\x12xyz", 7));
    OsFile* f = os_fopen("f", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(os_fsize(f), 7u);
    EXPECT_EQ(os_fseek(f, 0, 2), 0);
    os_fpos_t pos = 0;
    EXPECT_EQ(os_fgetpos(f, &pos), 0);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(os_fseek(f, -6, 1), 0);
    // A 0xFF byte comes back as -1, the same value as at the end of the file, so the result alone
    // cannot tell the two apart.
    EXPECT_EQ(os_fgetc(f), static_cast<std::int8_t>(-1));  // byte 0xFF, signed
    EXPECT_EQ(os_fgetwc(f), 0x1234);
    pos = 1;
    os_fsetpos(f, &pos);
    EXPECT_EQ(os_ftell(f), 1);
    os_rewind(f);
    EXPECT_EQ(os_fgetc(f), 1);
    // FileSize leaves the position at 0, not at offset 1 where the read before had put it.
    EXPECT_EQ(FileSize(f), 7);
    EXPECT_EQ(os_ftell(f), 0);
    os_fseek(f, 6, 0);
    EXPECT_EQ(os_fgetwc(f), 0xFFFF);  // one byte left
    // A null handle is accepted here with result 0, while os_fclose and os_fgetc stop the program
    // on one.
    EXPECT_EQ(os_fseek(nullptr, 0, 0), 0);
    os_fclose(f);
}

TEST_F(FileApi, WideWritesAreLittleEndianUnits) {
    OsFile* f = os_fopen("w", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(os_fputwc(0x1234, f), 0x1234);
    EXPECT_EQ(os_fputws(u"A\u00E9", f), 4u);
    EXPECT_NE(os_fputc('!', f), 0);
    EXPECT_NE(os_fputs("ok", f), 0);
    os_fflush(f);
    os_fclose(f);
    // 2 + 4 + 1 + 2 = 9 bytes. The literal is split because 'A' is a hex digit and would otherwise
    // join the escape before it.
    EXPECT_EQ(Read("w"), std::string("\x34\x12" "A\0\xE9\0!ok", 9));
}

TEST_F(FileApi, ReadersShareAFileAndAWriterHasItAlone) {
    const struct {
        const char* first;
        const char* second;
        bool second_opens;
    } cases[] = {
        {"r", "rb", true},  // two programs loading one cartridge
        {"r", "w", false}, {"r", "a", false}, {"r+", "r", false}, {"w", "r", false}, {"a", "r+", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        Write("f", "keep");
        OsFile* a = os_fopen("f", c.first);
        ASSERT_NE(a, nullptr);
        OsFile* b = os_fopen("f", c.second);
        EXPECT_EQ(b != nullptr, c.second_opens);
        if (b) os_fclose(b);
        os_fclose(a);
        // A first "w" has emptied the file itself, so the content check applies only to the other
        // pairs.
        if (c.first[0] != 'w') {
            EXPECT_EQ(Read("f"), "keep");  // a refused "w" truncated nothing
        }
    }
    OsFile* a = os_fopen("f", "r");
    ASSERT_NE(a, nullptr);
    OsFile* b = os_freopen("f", "a", a);  // the reopen lets go of the first open
    ASSERT_NE(b, nullptr);
    os_fclose(b);
}

TEST_F(FileApi, PathsUseBackslashesAndHold255Characters) {
    std::filesystem::create_directory("sub");
    OsFile* f = os_fopen(".\\sub\\x.bin", "w");
    ASSERT_NE(f, nullptr);
    os_fclose(f);
    EXPECT_TRUE(Exists("sub/x.bin"));
    EXPECT_EQ(os_fopen("sub", "r"), nullptr);  // directories are not files

    // The file system would take this name; the engine's path limit does not.
    std::string too_long = "./" + std::string(254, 'n');
    EXPECT_EQ(os_fopen(too_long.c_str(), "w"), nullptr);
    EXPECT_FALSE(Exists(too_long));
    std::string deep = ".";
    // Grows the path by 11 characters at a time, from 1 to 232, in short components that no file
    // name limit stops. The last name then gets 255 - 232 - 1 = 22 characters, for a path of
    // exactly 255.
    while (deep.size() + 11 <= 240) {
        deep += "/dddddddddd";
        std::filesystem::create_directory(deep);
    }
    std::string at_limit = deep + "/" + std::string(255 - deep.size() - 1, 'f');
    ASSERT_EQ(at_limit.size(), 255u);
    f = os_fopen(at_limit.c_str(), "w");
    ASSERT_NE(f, nullptr);
    os_fclose(f);
    EXPECT_EQ(os_fopen((at_limit + "g").c_str(), "w"), nullptr);
}

TEST_F(FileApi, WidePathsConvertThroughTheCodePage) {
    // U+00E9 becomes the single byte 0xE9 on disk, not the two bytes of UTF-8.
    OsFile* f = os_wfopen(u"caf\u00E9.txt", u"w");
    ASSERT_NE(f, nullptr);
    os_fclose(f);
    EXPECT_TRUE(Exists("caf\xE9.txt"));
    EXPECT_EQ(os_wfopen(u"caf\u00E9.txt", u"\uFF52"), nullptr);  // not the letter 'r'
    f = os_wfopen(u"caf\u00E9.txt", u"rb");
    ASSERT_NE(f, nullptr);
    f = os_wfreopen(u"other", u"w", f);
    ASSERT_NE(f, nullptr);
    os_fclose(f);
    EXPECT_EQ(os_wremove(u"caf\u00E9.txt"), 0);
    EXPECT_FALSE(Exists("caf\xE9.txt"));
}

TEST_F(FileApi, RemoveAndRenameResults) {
    Write("a", "1");
    Write("b", "2");
    EXPECT_EQ(os_rename("a", "b"), -1);  // never replaces
    EXPECT_EQ(os_wrename(u"a", u"b"), 0);  // reports success regardless
    EXPECT_EQ(Read("a"), "1");
    EXPECT_EQ(Read("b"), "2");
    EXPECT_EQ(os_rename("a", "c"), 0);
    EXPECT_EQ(Read("c"), "1");
    EXPECT_EQ(os_remove("c"), 0);
    EXPECT_FALSE(Exists("c"));
    // Removing a file that is already gone also returns 0, so the result does not say whether one
    // existed.
    EXPECT_EQ(os_remove("c"), 0);
    EXPECT_EQ(os_wrename(u"b", u"d"), 0);
    EXPECT_EQ(Read("d"), "2");
}

TEST_F(FileApi, TextureWrappers) {
    Write("t", "abcd");
    OsFile* f = FileOpen("t");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileSize(f), 4);
    char buf[5] = {};
    // Returns 0 on success, not a count. The 2 * 2 = 4 bytes read take the position to the end,
    // hence the rewind before the next read.
    EXPECT_EQ(FileRead(f, buf, 2, 2), 0);
    EXPECT_STREQ(buf, "abcd");
    char block[3] = {};
    os_rewind(f);
    EXPECT_EQ(os_fread_block(block, 2, f), block);
    EXPECT_STREQ(block, "ab");
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(FileOpen("missing"), nullptr);
}

TEST(FileApiDeath, AMissingHandleStopsTheProgram) {
    EXPECT_DEATH(os_fclose(nullptr), "missing file handle");
    EXPECT_DEATH(os_fgetc(nullptr), "missing file handle");
}

using FindFile = TempDirTest;

TEST_F(FindFile, DepthFirstInNameOrder) {
    std::filesystem::create_directories("k/deep");
    std::filesystem::create_directories("z");
    Write("log.zeblog", "top");
    Write("k/deep/log.zeblog", "deep");
    Write("z/log.zeblog", "late");
    char result[256];
    ASSERT_TRUE(os_find_file(".", "log.zeblog", result));
    // "k" sorts before "log.zeblog", so its copy wins over the top one.
    EXPECT_STREQ(result, ".\\k\\deep\\log.zeblog");
    // With "k" gone the top file wins, because "log.zeblog" sorts before "z".
    std::filesystem::remove_all("k");
    ASSERT_TRUE(os_find_file(".", "log.zeblog", result));
    EXPECT_STREQ(result, ".\\log.zeblog");
}

TEST_F(FindFile, NamesMatchExactlyAndOnlyFiles) {
    std::filesystem::create_directories("Log.zeblog/x");
    std::filesystem::create_directories("data.bin");  // a directory, not a match
    char result[256] = "unchanged";
    EXPECT_FALSE(os_find_file(".", "log.zeblog", result));
    EXPECT_FALSE(os_find_file(".", "data.bin", result));
    EXPECT_STREQ(result, "unchanged");
    EXPECT_FALSE(os_find_file(nullptr, "x", result));
    EXPECT_FALSE(os_find_file(".", nullptr, result));
    EXPECT_FALSE(os_find_file(".", "x", nullptr));
    EXPECT_FALSE(os_find_file("./missing", "x", result));
}

TEST_F(FindFile, LinksToDirectoriesAreNotFollowed) {
    std::filesystem::create_directories("a/b");
    // The target resolves from a/b, so "up" leads back to "a" and following it would descend into
    // the same directories again.
    std::filesystem::create_directory_symlink("..", "a/b/up");  // a loop
    std::filesystem::create_directory_symlink("../elsewhere", "a/out");
    std::filesystem::create_directories("elsewhere");
    Write("elsewhere/only.txt", "x");
    Write("target.txt", "x");
    std::filesystem::create_symlink("../target.txt", "a/b/linked.txt");
    char result[256];
    // A name that exists nowhere forces a walk of the whole tree, so this is the call that would
    // run into the loop.
    EXPECT_FALSE(os_find_file("./a", "nothing", result));
    EXPECT_FALSE(os_find_file("./a", "only.txt", result));
    ASSERT_TRUE(os_find_file("./a", "linked.txt", result));  // a link to a file counts
    EXPECT_STREQ(result, "./a\\b\\linked.txt");
}

TEST_F(FindFile, LocateResolvesInPlaceAgainstTheWorkingDirectory) {
    std::filesystem::create_directory("cart");
    Write("cart/game.ws", "x");
    // The buffer is far larger than the name because the full path is written over it. A bare name
    // is enough: the file is found in the "cart" subdirectory.
    char path[256] = "game.ws";
    EXPECT_EQ(os_locate(path), path);
    EXPECT_EQ(std::string(path), dir_ + "\\cart\\game.ws");
    char missing[256] = "none.ws";
    os_locate(missing);
    EXPECT_STREQ(missing, "none.ws");
    OsFile* f = os_fopen(path, "r");  // the mixed separators open fine
    ASSERT_NE(f, nullptr);
    os_fclose(f);
}

TEST(DirPart, KeepsUpToTheLastBackslash) {
    // Forward slashes do not count as separators, and a path whose only backslash comes first
    // gives an empty result, like one without a backslash.
    struct {
        const char* path;
        const char* dir;
    } const cases[] = {
        {".\\GAME\\WSC\\0171.ws", ".\\GAME\\WSC\\"},
        {"file.ws", ""},
        {"\\file.ws", ""},
        {"a\\", "a\\"},
        {"", ""},
        {"a/b.ws", ""},
    };
    for (const auto& c : cases) {
        // The old text shows that an empty result is really written and the buffer not just left
        // alone.
        char out[256] = "garbage";
        os_dir_part(out, c.path);
        EXPECT_STREQ(out, c.dir) << c.path;
    }
}

}  // namespace
