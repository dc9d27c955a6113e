/*
 * Packs made-up cartridge images into zip, 7z and gz archives in memory and checks what the reader
 * makes of them: which member it picks, how it words a refusal, where the size cap lies and how
 * saves are named. Most images are one byte value repeated, so the bytes that come back show which
 * member was unpacked. The byte reader picks its format by the archive's name, so each case passes
 * a name along with the bytes. The last test writes files to a temporary folder and reads them
 * back by path.
 */
#include "Archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive_pack.h"

namespace {

using namespace archive_pack;

// Parentheses matter here: they ask for size copies of fill, where braces would be taken as a list
// of elements.
std::vector<uint8_t> Image(uint8_t fill, size_t size = 4096) { return std::vector<uint8_t>(size, fill); }

TEST(Archive, PlaysTheFirstCartridgeOfEachKind) {
    struct Case {
        const char* what;
        Kind kind;
        std::vector<Member> members;
        const char* name;
        // The member's name with its folder, except for gz, where it comes from the archive's own
        // name.
        std::string member;
        uint8_t fill;
        // Counts the cartridges in the archive, not its members: the zip with a text file has two
        // members but a count of 1.
        int count;
    };
    // Order in the archive decides, not the alphabet or the kind: b.ws wins over the later a.wsc.
    // The extension matches in either case (game.WSC, g.ZIP). The gz is packed as "anything" but
    // must come out as game.ws, which is path/game.ws.gz without its folder and .gz.
    const Case cases[] = {
        {"zip, one cartridge", Kind::Zip, {{"game.ws", Image(1)}}, "game.zip", "game.ws", 1, 1},
        {"zip, a text first", Kind::Zip, {{"readme.txt", Image(9, 10)}, {"dir/game.WSC", Image(2)}}, "g.ZIP",
         "dir/game.WSC", 2, 1},
        {"zip, two cartridges", Kind::Zip, {{"b.ws", Image(3)}, {"a.wsc", Image(4)}}, "two.zip", "b.ws", 3, 2},
        {"7z", Kind::SevenZip, {{"notes", Image(9, 3)}, {"game.wsc", Image(5)}}, "game.7z", "game.wsc", 5, 1},
        {"gz, named by the archive", Kind::Gz, {{"anything", Image(6)}}, "path/game.ws.gz", "game.ws", 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = Pack(c.kind, c.members);
        CartridgeImage image;
        std::string error;
        // A failed read ends the test here, as the checks on the image below would mean nothing.
        ASSERT_TRUE(ReadCartridgeBytes(file.data(), file.size(), c.name, &image, &error)) << error;
        EXPECT_EQ(image.member, c.member);
        EXPECT_EQ(image.memberCount, c.count);
        EXPECT_EQ(image.bytes, Image(c.fill));
    }
}

TEST(Archive, RefusesWhatIsNoCartridgeInOneLine) {
    // A zip keeps its directory at the end of the file, so the half that is left has lost it.
    std::vector<uint8_t> truncated = Pack(Kind::Zip, {{"game.ws", Image(1, 100000)}});
    truncated.resize(truncated.size() / 2);
    // A run of 0x5A has the signature of none of the three formats, so the same bytes serve for
    // each of them.
    const std::vector<uint8_t> garbage(3000, 0x5A);
    // Zeros pack small; unpacked they pass the cap, declared or not.
    const std::vector<uint8_t> huge((16u << 20) + 1, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* name;
        // Only a part of the message; rows that leave out the archive's name do not check that it
        // is there.
        const char* says;
    };
    // The last row needs an oversized member because that refusal quotes the member's name, and
    // the newline in it must come out as '?'.
    const Case cases[] = {
        {"no cartridge", Pack(Kind::Zip, {{"readme.txt", Image(1)}}), "x.zip", "x.zip: no .ws or .wsc cartridge inside"},
        {"gz of something else", Pack(Kind::Gz, {{"x", Image(1)}}), "notes.txt.gz", "no .ws or .wsc cartridge inside"},
        {"empty zip", Pack(Kind::Zip, {}), "e.zip", "no .ws or .wsc cartridge inside"},
        {"garbage", garbage, "bad.zip", "bad.zip: damaged archive"},
        {"garbage 7z", garbage, "bad.7z", "bad.7z: damaged archive"},
        {"garbage gz", garbage, "bad.ws.gz", "bad.ws.gz: damaged archive"},
        {"truncated", truncated, "cut.zip", "cut.zip: damaged archive"},
        {"too large, declared", Pack(Kind::Zip, {{"big.ws", huge}}), "big.zip", "big.ws is larger than 16 MiB"},
        {"too large, 7z", Pack(Kind::SevenZip, {{"big.ws", huge}}), "big.7z", "big.ws is larger than 16 MiB"},
        {"too large, not declared", Pack(Kind::Gz, {{"big.ws", huge}}), "big.ws.gz", "big.ws is larger than 16 MiB"},
        {"a name that breaks the line", Pack(Kind::Zip, {{"two\nlines.ws", huge}}), "n.zip", "two?lines.ws is larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CartridgeImage image;
        std::string error;
        EXPECT_FALSE(ReadCartridgeBytes(c.file.data(), c.file.size(), c.name, &image, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A refused archive must leave no bytes behind that a caller could take for a cartridge.
        EXPECT_TRUE(image.bytes.empty());
    }
}

// The other side of the limit: 16 MiB and one byte is refused above, while a member of exactly
// kMaxCartridgeMember bytes must load whole.
TEST(Archive, AMemberOfExactlyTheCapStillLoads) {
    const std::vector<uint8_t> file = Pack(Kind::Gz, {{"x", std::vector<uint8_t>(kMaxCartridgeMember, 7)}});
    CartridgeImage image;
    std::string error;
    ASSERT_TRUE(ReadCartridgeBytes(file.data(), file.size(), "max.ws.gz", &image, &error)) << error;
    EXPECT_EQ(image.bytes.size(), kMaxCartridgeMember);
}

TEST(Archive, SavesAreNamedAfterTheGameWhateverItIsPackedIn) {
    // The folder goes first, with either kind of slash, then an archive extension, then a
    // cartridge one: game.ws.gz becomes game.ws and then game. Other endings stay, as in game.v1
    // and notes.txt. When nothing is left, as for "dir/", the name is "cartridge".
    const std::pair<const char*, const char*> cases[] = {
        {"game.ws", "game"},          {"dir/game.wsc", "game"},       {".\\GAME\\WSC\\0171.ws", "0171"},
        {"game.zip", "game"},         {"game.ws.gz", "game"},         {"game.7z", "game"},
        {"game.v1.zip", "game.v1"},   {"game.v1.ws", "game.v1"},      {"game", "game"},
        {"notes.txt.gz", "notes.txt"}, {"dir/", "cartridge"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(CartridgeSaveName(path), name) << path;
}

TEST(Archive, ReadsFilesFromDisk) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/zebarchiveXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string zip = std::string(dir) + "/game.zip", plain = std::string(dir) + "/game.wsc";
    const std::vector<uint8_t> packed = Pack(Kind::Zip, {{"game.ws", Image(8)}});
    for (const auto& [path, bytes] : {std::make_pair(zip, packed), std::make_pair(plain, Image(8))}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes; a read before that could find a short file.
        std::fclose(f);
        CartridgeImage image;
        std::string error;
        ASSERT_TRUE(ReadCartridgeFile(path, &image, &error)) << error;
        EXPECT_EQ(image.bytes, Image(8));
        EXPECT_EQ(image.saveName, "game");
        // The checks after the loop need both files gone, and rmdir removes only an empty folder.
        std::remove(path.c_str());
    }
    CartridgeImage image;
    std::string error;
    EXPECT_FALSE(ReadCartridgeFile(zip, &image, &error));
    EXPECT_EQ(error, "cannot read " + zip);
    EXPECT_FALSE(ReadCartridgeFile(plain, &image, &error));
    EXPECT_EQ(error, "cannot read " + plain);
    rmdir(dir);
}

}  // namespace
