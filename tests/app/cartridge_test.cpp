// What the app powers on, headless: the console model chosen on the command
// line or in zebwin.ini, cartridges packed in archives and their errors,
// and the owner's profile as a cartridge of ours reads it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_app_test.h"
#include "host_quit.h"
#include "os_sys.h"
#include "archive_pack.h"
#include "ws.h"

namespace {

namespace fs = std::filesystem;
using archive_pack::Kind;
using archive_pack::Pack;

// A file that cannot be opened gives an empty string, because the iterator over a failed stream
// equals the end iterator at once. Binary mode keeps every byte as it is on disk.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the bytes of a test cartridge, ready for Pack; Cart below returns only its path, for
// Start.
std::vector<uint8_t> Cartridge(const char* name) {
    const std::string bytes = ReadFile(fs::path(ZEB_CARTRIDGE_DIR) / name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the app
// can open the file right after this returns.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs one app at a time on the host and folder of the base fixture. Start must come first in a
// test: FrameHashes and the checks use the app_ it leaves, and err_ holds only what the latest
// Start printed.
class CartridgeTest : public HeadlessAppTest {
protected:
    // Starts the app on the file with zebwin.ini's text and the options;
    // what it printed on stderr is kept in err_.
    EmulatorApp& Start(const std::string& path, const std::string& ini = "", PlayOptions options = PlayOptions(),
                       const std::string& saveDir = "saves") {
        // The old app is destroyed before the new one is built. Assigning over it alone would
        // construct the second while the first still lives on the same host.
        app_.reset();
        // SetRomPath gets a bare pointer, so the text is kept in a member that lasts as long as
        // the app, not in the caller's argument, which may be a temporary.
        path_ = path;
        app_ = std::make_unique<EmulatorApp>(host_->Context());
        app_->SetRomPath(path_.c_str());
        app_->SetPlayOptions(options);
        app_->SetSaveFolders((dir_ / saveDir).string(), "");
        // Rewritten on every start, even with an empty text, so no settings from an earlier case
        // remain. The temporary stream closes here, before Init needs the file.
        std::ofstream(dir_ / "zebwin.ini") << ini;
        app_->SetConfigPath((dir_ / "zebwin.ini").string());
        // gtest allows one stderr capture at a time, so this one ends before Start returns and a
        // test can open its own afterwards. The complaints about zebwin.ini land in err_ because
        // they are printed during Init, not by SetConfigPath.
        testing::internal::CaptureStderr();
        // Init returns 0 even when the cartridge cannot be loaded; tests must ask Started or
        // LoadFailed. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_EQ(app_->Init(), 0);
        err_ = testing::internal::GetCapturedStderr();
        return *app_;
    }

    // Gives one hash per update, in order, so comparing two vectors compares whole runs and shows
    // at which update they part.
    std::vector<uint64_t> FrameHashes(int updates) {
        std::vector<uint64_t> hashes;
        for (int i = 0; i < updates; ++i) {
            // The time passed in is counted from the last run, not read from a clock, so each call
            // owes one console frame however slow the machine is.
            app_->RunFramesAt(app_->LastRunTime() + kConsoleFrameUs);
            uint64_t h = 0xCBF29CE484222325ull;
            // Mixing by xor and then multiplying makes the hash depend on the order of the pixels,
            // so a picture that merely moved is noticed too.
            for (int p = 0; p < kConsoleWidth * kConsoleHeight; ++p) h = (h ^ app_->FrameBuffer()[p]) * 0x100000001B3ull;
            hashes.push_back(h);
        }
        return hashes;
    }

    std::string Log() const { return ReadFile(dir_ / "log.zeblog"); }

    std::string path_;
    std::string err_;
};

std::string Cart(const char* name) { return std::string(ZEB_CARTRIDGE_DIR) + "/" + name; }

// The Color unless the player says otherwise; the command line over the
// file; auto asks the header. A mono program with its stack above 0x4000
// shows which console ran it: only a Color has RAM there.
TEST_F(CartridgeTest, TheModelIsTheColorUnlessThePlayerChoosesAnother) {
    struct Case {
        const char* cart;
        int option;       // -1: none
        const char* ini;  // [settings] model, or ""
        uint8_t color;
        bool warned;
    };
    // Row four has the command line's color beat the file's mono, and row six shows that the
    // file's value may be capitalised. With auto, highram.ws gets the mono console and
    // vidcolor.wsc the Color; only forcing vidcolor.wsc to mono warns.
    const Case cases[] = {
        {"highram.ws", -1, "", 1, false},
        {"highram.ws", WS_MODEL_MONO, "", 0, false},
        {"highram.ws", -1, "mono", 0, false},
        {"highram.ws", WS_MODEL_COLOR, "mono", 1, false},
        {"highram.ws", WS_MODEL_AUTO, "", 0, false},
        {"highram.ws", -1, "Auto", 0, false},
        {"vidcolor.wsc", WS_MODEL_AUTO, "", 1, false},
        {"vidcolor.wsc", WS_MODEL_MONO, "", 0, true},
        {"vidcolor.wsc", -1, "mono", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cart) + " option " + std::to_string(c.option) + " ini '" + c.ini + "'");
        PlayOptions options;
        options.model = c.option;
        Start(Cart(c.cart), *c.ini ? std::string("[settings]\nmodel = ") + c.ini + "\n" : "", options);
        ASSERT_TRUE(app_->Started());
        EXPECT_EQ(ws_color_mode, c.color);
        // Checks both ways: a missing warning fails, and so does any output in a case that should
        // be quiet.
        EXPECT_EQ(err_.empty(), !c.warned) << err_;
        if (c.warned) {
            EXPECT_EQ(err_, "zebwin: vidcolor.wsc is made for the WonderSwan Color; the mono console (model mono) runs "
                            "it as a mono console would\n");
        }
        if (std::string(c.cart) != "highram.ws") continue;
        FrameHashes(3);
        // The program leaves 0x5A here when it is done. Without that mark the word checked next
        // would mean nothing, hence ASSERT.
        ASSERT_EQ(ws_internal_ram[0x204], 0x5A);
        // The word is stored low byte first: 0x34 at 0x200 and 0x12 at 0x201 make 0x1234. On the
        // mono console the value read back is 0xFFFF.
        EXPECT_EQ(ws_internal_ram[0x200] | ws_internal_ram[0x201] << 8, c.color ? 0x1234 : 0xFFFF);
    }
}

// A cartridge packed in a zip (after a text, before a second cartridge),
// a 7z or a gz plays exactly as the plain file, and keeps its saves under
// the game's name.
TEST_F(CartridgeTest, ArchivesPlayAsThePlainFileAndShareItsSaves) {
    const std::vector<uint8_t> game = Cartridge("sramboot.ws");
    WriteBytes(dir_ / "sramboot.zip",
               Pack(Kind::Zip, {{"readme.txt", {'h', 'i'}}, {"sramboot.ws", game}, {"demo.ws", Cartridge("demo.ws")}}));
    WriteBytes(dir_ / "sramboot.7z", Pack(Kind::SevenZip, {{"sramboot.ws", game}}));
    WriteBytes(dir_ / "sramboot.ws.gz", Pack(Kind::Gz, {{"sramboot.ws", game}}));

    // Each run in this test has its own save folder, so nothing saved by one run can change the
    // frames of the next.
    Start(Cart("sramboot.ws"), "", PlayOptions(), "plain");
    ASSERT_TRUE(app_->Started());
    const std::vector<uint64_t> plain = FrameHashes(20);
    // Only file names are compared, since the folders differ by design. They are copied into
    // strings because the next Start destroys this app.
    const std::string battery = fs::path(app_->Saves().BatteryPath()).filename().string();
    const std::string state = fs::path(app_->Saves().StatePath(0)).filename().string();
    EXPECT_EQ(battery, "sramboot.sav");
    EXPECT_EQ(state, "sramboot.st0");

    const struct {
        const char* file;
        const char* logged;
    } packed[] = {
        {"sramboot.zip", "the first of 2 cartridges"},
        {"sramboot.7z", "the first of 1 cartridge"},
        {"sramboot.ws.gz", "the first of 1 cartridge"},
    };
    for (const auto& p : packed) {
        SCOPED_TRACE(p.file);
        const std::string path = (dir_ / p.file).string();
        Start(path, "", PlayOptions(), std::string("saves-") + p.file);
        ASSERT_TRUE(app_->Started()) << err_;
        EXPECT_EQ(err_, "");
        EXPECT_EQ(FrameHashes(20), plain);
        EXPECT_EQ(fs::path(app_->Saves().BatteryPath()).filename(), battery);
        EXPECT_EQ(fs::path(app_->Saves().StatePath(0)).filename(), state);
        const std::string line = std::string("archive: playing sramboot.ws, ") + p.logged + " in " + path + "\n";
        EXPECT_NE(Log().find(line), std::string::npos) << Log();
    }
}

TEST_F(CartridgeTest, AnArchiveWithoutAPlayableCartridgeEndsWithOneLineAndCode1) {
    // Half the file is cut off, and with it the end of the zip, where its directory of entries is
    // stored.
    std::vector<uint8_t> cut = Pack(Kind::Zip, {{"game.ws", std::vector<uint8_t>(100000, 1)}});
    cut.resize(cut.size() / 2);
    // One byte over the limit: 16 x 1,048,576 + 1 = 16,777,217 bytes.
    const std::vector<uint8_t> huge((16u << 20) + 1, 0);
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        std::string says;  // after "zebwin: cannot load cartridge PATH: "
    };
    const Case cases[] = {
        {"text.zip", Pack(Kind::Zip, {{"readme.txt", {'h', 'i'}}}), "no .ws or .wsc cartridge inside"},
        {"noise.7z", std::vector<uint8_t>(3000, 0x5A), "damaged archive"},
        {"cut.zip", cut, "damaged archive"},
        {"big.zip", Pack(Kind::Zip, {{"big.ws", huge}}), "big.ws is larger than 16 MiB, no cartridge is"},
        {"tiny.zip", Pack(Kind::Zip, {{"tiny.ws", {1, 2, 3}}}), "tiny.ws is too small for a cartridge (3 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(dir_ / c.file, c.bytes);
        const std::string path = (dir_ / c.file).string();
        Start(path);
        EXPECT_TRUE(app_->LoadFailed());
        EXPECT_FALSE(app_->Started());
        const std::string head = "zebwin: cannot load cartridge " + path + ": " + c.says;
        // Only the beginning is compared, so a message may go on after the reason; the newline
        // count below still holds it to one line.
        EXPECT_EQ(err_.compare(0, head.size(), head), 0) << err_;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
        // Starts at 0, so the 1 expected below can only have come from Take.
        int32_t code = 0;
        ASSERT_TRUE(HostQuit::Take(&code));
        EXPECT_EQ(code, 1);
    }
}

// A bad archive dropped on the window says why there; the game goes on.
TEST_F(CartridgeTest, ADroppedBadArchiveShowsWhyAndTheGameGoesOn) {
    EmulatorApp& app = Start(Cart("demo.ws"));
    FrameHashes(5);
    WriteBytes(dir_ / "notes.zip", Pack(Kind::Zip, {{"notes.txt", {'x'}}}));
    // Keeps the expected complaint out of the test's output. The text is dropped because this test
    // is about the message in the window, which names the file without its folder.
    testing::internal::CaptureStderr();
    app.FileDropped((dir_ / "notes.zip").string().c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.MessageAt(os_time_us()), "cannot load notes.zip: no .ws or .wsc cartridge inside");
    EXPECT_EQ(app.RomPath(), path_);
    const uint64_t before = app.ConsoleFramesRun();
    FrameHashes(5);
    EXPECT_EQ(app.ConsoleFramesRun(), before + 5);

    // The same running app then accepts a good archive: the message, the rotation and the save
    // names must all follow the cartridge inside.
    WriteBytes(dir_ / "vertical.7z", Pack(Kind::SevenZip, {{"vertical.ws", Cartridge("vertical.ws")}}));
    app.FileDropped((dir_ / "vertical.7z").string().c_str());
    EXPECT_EQ(app.MessageAt(os_time_us()), "playing vertical");
    EXPECT_EQ(app.IsRotated(), 1);
    EXPECT_EQ(fs::path(app.Saves().StatePath(0)).filename(), "vertical.st0");
}

// Our cartridge reads the owner's record through the EEPROM's ports, as a
// game that greets its owner does, on either model.
TEST_F(CartridgeTest, TheOwnersProfileIsWhatAGameReadsBack) {
    // The three escaped bytes are the heart in UTF-8. The space after them also ends the last
    // escape; a digit directly behind it would be read as part of the hex number.
    const std::string ini =
        "[settings]\n"
        "owner_name = Ann \xE2\x99\xA5 2\n"
        "owner_birthday = 1999-12-31\n"
        "owner_sex = female\n"
        "owner_blood_type = AB\n";
    // 22 bytes: a name of 16 padded with zeros, the date as decimal digits in hex (0x19 0x99 0x12
    // 0x31), then sex and blood type. Letters count up from A = 0x0B, so N is 0x18, and small
    // letters are stored as capitals; the digit 2 is 0x03.
    const std::vector<uint8_t> owner = {0x0B, 0x18, 0x18, 0x00, 0x25, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0x19, 0x99, 0x12, 0x31, 0x02, 0x04};
    for (int model : {WS_MODEL_COLOR, WS_MODEL_MONO}) {
        SCOPED_TRACE(model);
        PlayOptions options;
        options.model = model;
        Start(Cart("ownername.ws"), ini, options, "saves" + std::to_string(model));
        ASSERT_TRUE(app_->Started()) << err_;
        EXPECT_EQ(err_, "");
        FrameHashes(3);
        ASSERT_EQ(ws_internal_ram[0x220], 0x5A) << "the cartridge did not finish";
        // The end of the range is exclusive: 0x200 up to 0x215 are the 22 bytes of the record.
        EXPECT_EQ(std::vector<uint8_t>(ws_internal_ram + 0x200, ws_internal_ram + 0x216), owner);
    }
}

// A value the console cannot hold is refused in one line naming the key;
// the EEPROM keeps what it held (the factory owner, ZEB, born 2000-01-01).
TEST_F(CartridgeTest, AProfileValueTheConsoleCannotHoldIsRefusedByName) {
    const std::string ini =
        "[settings]\n"
        "owner_name = Zo\xC3\xAB\n"
        "owner_birthday = 2001-02-29\n"
        "owner_blood_type = A\n";
    Start(Cart("ownername.ws"), ini);
    // Refused profile values do not stop the game from starting.
    ASSERT_TRUE(app_->Started());
    const std::string file = (dir_ / "zebwin.ini").string();
    EXPECT_EQ(err_, "zebwin: " + file + ":2: owner_name: '\xC3\xAB' is not in the console's font (it has A-Z, 0-9, "
                    "space, + - ? . and the heart and note)\n" +
                    "zebwin: " + file + ":3: owner_birthday: '2001-02-29' is not a day of the calendar\n");
    FrameHashes(3);
    ASSERT_EQ(ws_internal_ram[0x220], 0x5A);
    // Z, E, B and 2000-01-01 are still the factory's, and the sex stays 0x00; only the last byte,
    // 0x01 for type A, comes from the file.
    const std::vector<uint8_t> owner = {0x24, 0x0F, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0x20, 0x00, 0x01, 0x01, 0x00, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(ws_internal_ram + 0x200, ws_internal_ram + 0x216), owner)
        << "the blood type alone was written";
}

}  // namespace
