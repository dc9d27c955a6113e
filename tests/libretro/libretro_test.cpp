// The libretro core as a frontend sees it, through retro_host's dlopen and
// the libretro API alone. What it shows and plays is checked against this
// process's own copy of the machine run directly through ws.h: the same
// library the app runs, frame by frame, without the app's pacing, key map
// or frame skipping in between.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <algorithm>
#include <string>
#include <vector>

#include "Version.h"
#include "archive_pack.h"
#include "retro_host.h"
#include "ws.h"

namespace {

namespace fs = std::filesystem;
using archive_pack::Kind;
using archive_pack::Member;
using archive_pack::Pack;

// A file that cannot be opened gives an empty vector and no error, so it is the caller's checks on
// the contents that fail.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Cartridge(const char* name) { return ReadFile(std::string(ZEB_CARTRIDGE_DIR) + "/" + name); }
std::vector<uint8_t> TestCartridge(const char* name) { return ReadFile(std::string(ZEB_TEST_CART_DIR) + "/" + name); }

// The header's flags byte: bit 0 = played vertically.
void SetVerticalFlag(std::vector<uint8_t>* image, bool vertical) {
    // The header sits at the end of the image, with the flags four bytes from the end, so the
    // image must have at least four bytes.
    uint8_t& flags = (*image)[image->size() - 4];
    flags = static_cast<uint8_t>(vertical ? flags | 1 : flags & ~1);
}

// One bit for each RetroPad button, the layout libretro also uses when it hands over all buttons
// in one mask.
constexpr uint32_t Pad(unsigned id) { return 1u << id; }
// One bit for each console button, as ws_set_buttons takes them.
constexpr uint32_t Console(int button) { return 1u << button; }

// Buttons held in frames [from, to], as the RetroPad presses them and as the
// console then has them.
struct Press {
    // Both ends count: {120, 125} holds the button for six frames.
    int from, to;
    uint32_t pad;
    uint32_t console;
};

// The demo: the X pad moves the ball, A recolours it with a sweep, B turns
// the scroll round with noise, START pauses and resumes.
const std::vector<Press> kDemoScript = {
    {10, 60, Pad(RETRO_DEVICE_ID_JOYPAD_RIGHT), Console(WS_BUTTON_X2)},
    {70, 110, Pad(RETRO_DEVICE_ID_JOYPAD_DOWN), Console(WS_BUTTON_X3)},
    {120, 125, Pad(RETRO_DEVICE_ID_JOYPAD_A), Console(WS_BUTTON_A)},
    {140, 145, Pad(RETRO_DEVICE_ID_JOYPAD_B), Console(WS_BUTTON_B)},
    {160, 165, Pad(RETRO_DEVICE_ID_JOYPAD_START), Console(WS_BUTTON_START)},
    {180, 185, Pad(RETRO_DEVICE_ID_JOYPAD_START), Console(WS_BUTTON_START)},
    {200, 240, Pad(RETRO_DEVICE_ID_JOYPAD_LEFT), Console(WS_BUTTON_X4)},
};

// Gives both masks for one frame from the same script, so the core and the directly run machine
// get the same presses at the same time. Presses that overlap add up, and a frame outside all of
// them gives zero in both.
void Held(const std::vector<Press>& script, int frame, uint32_t* pad, uint32_t* console) {
    *pad = *console = 0;
    for (const Press& p : script)
        if (frame >= p.from && frame <= p.to) {
            *pad |= p.pad;
            *console |= p.console;
        }
}

// Keeps hashes in place of pixels and samples, so runs of hundreds of frames can be held and
// compared whole.
struct Frame {
    uint64_t picture, sound;
    bool operator==(const Frame& o) const { return picture == o.picture && sound == o.sound; }
    bool operator!=(const Frame& o) const { return !(*this == o); }
};

// googletest finds this by its name and prints a failed comparison with it. The stream goes back
// to decimal because std::hex would otherwise stick to whatever is printed next.
void PrintTo(const Frame& f, std::ostream* os) { *os << std::hex << "{" << f.picture << ", " << f.sound << "}" << std::dec; }

// RGB555 to RGB565 spelled out channel by channel.
uint64_t PictureHash(const uint16_t* rgb555) {
    std::vector<uint16_t> out(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
    for (size_t i = 0; i < out.size(); ++i) {
        // Green has six bits in RGB565; doubling the five leaves the lowest clear. White, 0x7FFF,
        // becomes 0xFFDF and not 0xFFFF, so a core that fills that bit another way fails the
        // comparison.
        const unsigned r = (rgb555[i] >> 10) & 31, g = (rgb555[i] >> 5) & 31, b = rgb555[i] & 31;
        out[i] = static_cast<uint16_t>(r << 11 | (g * 2) << 5 | b);
    }
    // The pixels are hashed without gaps between rows; the host's FrameHash must cover the same
    // bytes for the two to be comparable.
    return HashBytes(out.data(), out.size() * 2);
}

// The defaults have to agree with those of the core's options, because the demo test compares a
// core with no option set against Settings{}.
struct Settings {
    int model = WS_MODEL_COLOR;
    int scheme = 0;
    int speaker = 0;
    int speakerFrom = 0;  // the speaker setting applies from this frame on
};

// Shared by TakeSamples, which appends, and RunMachine, which empties it before each frame so that
// a hash covers one frame's sound.
std::vector<int16_t> s_machineSamples;

// frames counts left and right pairs, so twice as many values are copied. Appending keeps the
// sound whole if it comes in several pieces during a frame.
void TakeSamples(void*, const int16_t* stereo, uint32_t frames) {
    s_machineSamples.insert(s_machineSamples.end(), stereo, stereo + frames * 2);
}

// The frames this process's machine makes on its own.
std::vector<Frame> RunMachine(const std::vector<uint8_t>& image, const Settings& s, int frames,
                              const std::vector<Press>& script) {
    WsCallbacks callbacks;
    callbacks.audio = TakeSamples;
    ws_set_callbacks(callbacks);
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(ws_load(image.data(), static_cast<uint32_t>(image.size()), s.model));
    ws_set_color_scheme(s.scheme);
    ws_set_audio_output(0);
    std::vector<Frame> out;
    for (int f = 0; f < frames; ++f) {
        // With speakerFrom at 0 the setting applies before the first frame; at 60, frames 0 to 59
        // still play with output 0.
        if (f == s.speakerFrom) ws_set_audio_output(s.speaker);
        uint32_t pad, console;
        Held(script, f, &pad, &console);
        ws_set_buttons(console);
        s_machineSamples.clear();
        ws_run_frame(1);
        out.push_back({PictureHash(ws_frame_buffer()), HashBytes(s_machineSamples.data(), s_machineSamples.size() * 2)});
    }
    // Takes TakeSamples off again, so a later use of the machine does not add to the buffer.
    ws_set_callbacks(WsCallbacks{});
    return out;
}

// Gives each test a freshly started core and an empty save folder. The host itself is one object
// for the whole process, so what a test changes in it lasts until something sets it back.
class LibretroTest : public ::testing::Test {
protected:
    RetroHost& host = RetroHost::Instance();

    void SetUp() override {
        // A failure here also skips the test body, which could do nothing without the core.
        ASSERT_EQ(host.loadError, "");
        char dir[] = "/tmp/zebwin-libretro-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        saveDir = dir;
        host.saveDir = saveDir;
        // Set again for each test, since the button test leaves it false at its end.
        host.bitmasks = true;
        host.Start();
    }
    void TearDown() override {
        // The core goes first: unloading a game can still write the console's EEPROM file into the
        // folder removed below. The error_code form of remove_all reports a failure without
        // throwing.
        host.Stop();
        std::error_code ec;
        fs::remove_all(saveDir, ec);
    }

    // Goes on from where the core is; first only says which script frame comes next. RunCore(50,
    // kDemoScript, 100) plays frames 100 to 149, so a run can be split without shifting the
    // presses.
    std::vector<Frame> RunCore(int frames, const std::vector<Press>& script, int first = 0) {
        std::vector<Frame> out;
        for (int f = first; f < first + frames; ++f) {
            uint32_t pad, console;
            Held(script, f, &pad, &console);
            host.Run(pad);
            out.push_back({host.FrameHash(), host.SampleHash()});
        }
        return out;
    }

    // Without a game, or past the end of the RAM, this gives 0xEE in place of a bad read.
    uint8_t Ram(size_t address) {
        size_t size = 0;
        const uint8_t* ram = host.Memory(RETRO_MEMORY_SYSTEM_RAM, &size);
        return ram && address < size ? ram[address] : 0xEE;
    }

    std::string saveDir;
};

TEST_F(LibretroTest, TellsTheFrontendWhatItIs) {
    EXPECT_EQ(host.api.api_version(), unsigned(RETRO_API_VERSION));
    retro_system_info info{};
    host.api.get_system_info(&info);
    EXPECT_STREQ(info.library_name, "zebwin");
    EXPECT_STREQ(info.library_version, ZEBWIN_VERSION);
    EXPECT_STREQ(info.valid_extensions, "ws|wsc|zip|7z|gz");
    EXPECT_TRUE(info.block_extract);
    EXPECT_FALSE(info.need_fullpath);
    // The info file beside the core says the same.
    std::string core = ZEB_CORE_PATH;
    // The path must end in .so, as rfind gives no valid position without it.
    core.replace(core.rfind(".so"), 3, ".info");
    const std::vector<uint8_t> infoFile = ReadFile(core);
    const std::string text(infoFile.begin(), infoFile.end());
    // The newlines on both sides make this match a whole line of the info file, not part of a
    // longer key or value.
    EXPECT_NE(text.find("\nsupported_extensions = \"" + std::string(info.valid_extensions) + "\"\n"), std::string::npos);
    EXPECT_NE(text.find("\ndisplay_version = \"" ZEBWIN_VERSION "\"\n"), std::string::npos);
    EXPECT_NE(text.find("\ncorename = \"zebwin\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nneeds_fullpath = \"false\"\n"), std::string::npos);
    EXPECT_EQ(host.optionKeys,
              (std::vector<std::string>{"zebwin_model", "zebwin_mono_colors", "zebwin_sound_output", "zebwin_rotation"}));

    ASSERT_TRUE(host.Load(Cartridge("demo.ws"), "demo.ws"));
    EXPECT_EQ(host.pixelFormat, RETRO_PIXEL_FORMAT_RGB565);
    retro_system_av_info av{};
    host.api.get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 224u);
    EXPECT_EQ(av.geometry.base_height, 144u);
    EXPECT_EQ(av.geometry.max_width, 224u);
    EXPECT_EQ(av.geometry.max_height, 224u);
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 224.0f / 144.0f);
    // A frame is 159 lines of 256 clocks at 3.072 MHz, 40704 clocks in all, or about 75.47 frames
    // a second.
    EXPECT_DOUBLE_EQ(av.timing.fps, 3072000.0 / (256.0 * 159.0));
    EXPECT_DOUBLE_EQ(av.timing.sample_rate, 24000.0);
    EXPECT_EQ(host.inputNames, (std::vector<std::string>{"X1", "X2", "X3", "X4", "Y1", "Y2", "Y3", "Y4", "A", "B",
                                                         "START", "Y4 / Y2", "Y1 / Y3"}));
    EXPECT_EQ(host.rotations, std::vector<unsigned>{0});

    // One frame per run: input polled once, one picture, its samples (the
    // first frame after power-on is a short one).
    host.Run();
    host.Run();
    EXPECT_EQ(host.inputPolls, 2);
    EXPECT_EQ(host.framesShown, 2);
    EXPECT_EQ(host.width, 224u);
    EXPECT_EQ(host.height, 144u);
    // At 24000 samples a second a frame of 40704 clocks holds 318 stereo pairs; the vector counts
    // left and right apart, hence the half.
    EXPECT_NEAR(double(host.samples.size() / 2), 24000.0 / av.timing.fps, 2.0);
}

TEST_F(LibretroTest, PlaysTheDemoFrameForFrameAsTheMachineDoes) {
    const std::vector<uint8_t> demo = Cartridge("demo.ws");
    const int frames = 300;
    // The reference run is finished before the core starts, and its hashes are then compared by
    // frame number, so a difference names the frame where it begins.
    const std::vector<Frame> machine = RunMachine(demo, Settings{}, frames, kDemoScript);
    ASSERT_TRUE(host.Load(demo, "demo.ws"));
    const std::vector<Frame> core = RunCore(frames, kDemoScript);
    for (int f = 0; f < frames; ++f) {
        EXPECT_EQ(core[f].picture, machine[f].picture) << "picture of frame " << f;
        EXPECT_EQ(core[f].sound, machine[f].sound) << "sound of frame " << f;
    }
    // The script did something: the ball went right 51 and left 41 pixels.
    EXPECT_EQ(Ram(0x0100), 104 + 51 - 41);
    // Without presses the last frame comes out different, so the match above is not one between
    // two runs that both ignored the buttons.
    EXPECT_NE(machine[frames - 1], RunMachine(demo, Settings{}, frames, {}).back());

    // Frames the frontend does not show (run-ahead, frame skipping) are not
    // drawn, and change nothing that follows.
    host.Unload();
    ASSERT_TRUE(host.Load(demo, "demo.ws"));
    std::vector<Frame> seen = RunCore(100, kDemoScript);
    host.videoEnabled = false;
    const int shownBefore = host.framesShown;
    const std::vector<Frame> unseen = RunCore(50, kDemoScript, 100);
    EXPECT_EQ(host.framesWithoutPicture, 50);
    // Frames without a picture count here as well: the core still has to report once to the
    // frontend for each run, even with nothing drawn.
    EXPECT_EQ(host.framesShown - shownBefore, 50);
    host.videoEnabled = true;
    const std::vector<Frame> after = RunCore(frames - 150, kDemoScript, 150);
    // Only the sound can be compared for these frames, since no picture was drawn.
    for (int f = 100; f < 150; ++f) EXPECT_EQ(unseen[f - 100].sound, machine[f].sound) << "sound of frame " << f;
    seen.insert(seen.end(), after.begin(), after.end());
    // The machine's run with frames 100 to 149 cut out. The frames after the gap must match in
    // picture too, which shows that skipping the drawing did not disturb the game.
    std::vector<Frame> expected(machine.begin(), machine.begin() + 100);
    expected.insert(expected.end(), machine.begin() + 150, machine.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(LibretroTest, OptionsChangeThePictureAndSoundAsTheMachineSettingsDo) {
    struct Case {
        const char* model;
        const char* colors;
        const char* output;
        Settings machine;
        bool switchOutput;  // the sound output changes in the middle of the run
    };
    // Grey, amber and green are schemes 0, 1 and 2; headphones and speaker are outputs 0 and 1.
    // The last row starts on headphones and changes to the speaker at frame 60.
    const Case cases[] = {
        {"color", "grey", "headphones", {WS_MODEL_COLOR, 0, 0, 0}, false},
        {"mono", "amber", "headphones", {WS_MODEL_MONO, 1, 0, 0}, false},
        {"mono", "green", "speaker", {WS_MODEL_MONO, 2, 1, 0}, false},
        {"auto", "grey", "speaker", {WS_MODEL_AUTO, 0, 1, 60}, true},
    };
    const std::vector<uint8_t> demo = Cartridge("demo.ws");
    const int frames = 130;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.colors + " " + c.output);
        host.Stop();
        host.Start();
        host.SetOption("zebwin_model", c.model);
        host.SetOption("zebwin_mono_colors", c.colors);
        host.SetOption("zebwin_sound_output", c.switchOutput ? "headphones" : c.output);
        ASSERT_TRUE(host.Load(demo, "demo.ws"));
        // In the rows with speakerFrom 0 this runs no frames and the next call runs all 130; in
        // the last row the split is 60 and 70.
        std::vector<Frame> core = RunCore(c.machine.speakerFrom, kDemoScript);
        // Set between two frames of a running game, so the core has to notice it without a new
        // load.
        if (c.switchOutput) host.SetOption("zebwin_sound_output", c.output);
        const std::vector<Frame> rest = RunCore(frames - c.machine.speakerFrom, kDemoScript, c.machine.speakerFrom);
        core.insert(core.end(), rest.begin(), rest.end());
        EXPECT_EQ(core, RunMachine(demo, c.machine, frames, kDemoScript));
        size_t ram = 0;
        host.Memory(RETRO_MEMORY_SYSTEM_RAM, &ram);
        // The mono console has 16 KiB of RAM and the colour one 64 KiB; "auto" must give the demo
        // the colour size.
        EXPECT_EQ(ram, std::strcmp(c.model, "mono") == 0 ? 0x4000u : 0x10000u);
    }
}

TEST_F(LibretroTest, FrontendWithoutOptionStructsGetsPlainVariables) {
    host.Stop();
    // Has to be in place before Start, when the core finds out what the frontend supports and
    // hands over its options.
    host.optionsVersion = 0;
    host.Start();
    // Put back at once because later tests share this host; the core has already passed on its
    // variables.
    host.optionsVersion = 2;
    // In libretro's old form the text before the semicolon is the label and the first value after
    // it is the default.
    EXPECT_EQ(host.variables, (std::vector<std::string>{"Console model (restart); color|mono|auto",
                                                        "Mono picture colours; grey|amber|green",
                                                        "Sound output; headphones|speaker", "Rotation; auto|off"}));
    host.SetOption("zebwin_model", "mono");
    ASSERT_TRUE(host.Load(Cartridge("demo.ws"), "demo.ws"));
    size_t ram = 0;
    host.Memory(RETRO_MEMORY_SYSTEM_RAM, &ram);
    EXPECT_EQ(ram, 0x4000u);
}

TEST_F(LibretroTest, StateTakenAtAFrameReplaysTheSameFramesAndSamples) {
    ASSERT_TRUE(host.Load(Cartridge("demo.ws"), "demo.ws"));
    const int n = 100, m = 80;
    RunCore(n, kDemoScript);
    const size_t size = host.api.serialize_size();
    const std::vector<uint8_t> state = host.Serialize();
    ASSERT_EQ(state.size(), size);
    // Two states taken in a row must be equal byte for byte, so nothing that varies by itself may
    // go into one.
    EXPECT_EQ(host.Serialize(), state);  // taking a state changes nothing
    const std::vector<Frame> first = RunCore(m, kDemoScript, n);
    // The size must not change as the game runs, since a frontend may reuse a buffer it sized
    // earlier.
    EXPECT_EQ(host.api.serialize_size(), size);
    ASSERT_TRUE(host.Unserialize(state));
    // The state was taken after frame 99, so the replay starts again at script frame 100.
    EXPECT_EQ(RunCore(m, kDemoScript, n), first);

    // Another cartridge's state, or a damaged one, is refused and the game
    // goes on where it was.
    const std::vector<uint8_t> here = host.Serialize();
    std::vector<uint8_t> damaged = state;
    // One flipped bit in the middle must be enough for a refusal, so the core cannot go by the
    // size or the first bytes alone.
    damaged[damaged.size() / 2] ^= 0x40;
    host.log.clear();
    EXPECT_FALSE(host.Unserialize(damaged));
    EXPECT_FALSE(host.Unserialize(std::vector<uint8_t>(state.begin(), state.begin() + 100)));
    // One line for each of the two refusals.
    EXPECT_EQ(host.log.size(), 2u);
    // A whole state is compared, so a refused one may not have been loaded even in part.
    EXPECT_EQ(host.Serialize(), here);
    host.Unload();
    ASSERT_TRUE(host.Load(Cartridge("vertical.ws"), "vertical.ws"));
    EXPECT_FALSE(host.Unserialize(state));
}

TEST_F(LibretroTest, BatteryMemoryMakesTheFrontendsSaveFile) {
    struct Case {
        const char* cart;
        size_t size;
        const char* space;  // the memory map's address space for it
        size_t start;
    };
    // Battery SRAM is in the normal address space at 0x10000. The cartridge's EEPROM is not
    // addressed that way, so it has a named space of its own that starts at 0.
    const Case cases[] = {{"sramboot.ws", 8192, "", 0x10000}, {"eepboot.ws", 128, "EEPROM", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cart);
        const std::vector<uint8_t> image = Cartridge(c.cart);
        ASSERT_TRUE(host.Load(image, c.cart));
        size_t size = 0;
        uint8_t* battery = host.Memory(RETRO_MEMORY_SAVE_RAM, &size);
        ASSERT_NE(battery, nullptr);
        ASSERT_EQ(size, c.size);
        ASSERT_EQ(host.memoryMap.size(), 2u);
        // The memory map and the save memory call must give the same pointer, or a frontend that
        // uses both would see two different memories.
        EXPECT_EQ(host.memoryMap[1].ptr, battery);
        EXPECT_EQ(host.memoryMap[1].len, c.size);
        EXPECT_EQ(host.memoryMap[1].start, c.start);
        EXPECT_EQ(host.memorySpaces[1], c.space);
        EXPECT_TRUE(host.memoryMap[1].flags & RETRO_MEMDESC_SAVE_RAM);
        for (int f = 0; f < 10; ++f) host.Run();
        // The boot counter: magic "BZ", then one boot.
        const std::vector<uint8_t> saved(battery, battery + size);
        EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 4), (std::vector<uint8_t>{0x42, 0x5A, 1, 0}));

        // The frontend writes the file back into the memory after loading.
        host.Unload();
        ASSERT_TRUE(host.Load(image, c.cart));
        // The pointer is asked for again, since the one from before Unload belongs to a game that
        // is gone.
        battery = host.Memory(RETRO_MEMORY_SAVE_RAM, &size);
        ASSERT_EQ(size, saved.size());
        // Copied in before the first frame, because the cartridge counts its boot as soon as it
        // runs.
        std::memcpy(battery, saved.data(), size);
        for (int f = 0; f < 10; ++f) host.Run();
        // Byte 2 is the low byte of the count that follows the two magic bytes.
        EXPECT_EQ(battery[2], 2) << "second boot";
        host.Unload();
    }
    // A game without battery memory has none to save.
    ASSERT_TRUE(host.Load(Cartridge("demo.ws"), "demo.ws"));
    // Starts at 1 so that the zero checked below must have been written by the call.
    size_t size = 1;
    EXPECT_EQ(host.Memory(RETRO_MEMORY_SAVE_RAM, &size), nullptr);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(host.memoryMap.size(), 1u);
    EXPECT_TRUE(host.memoryMap[0].flags & RETRO_MEMDESC_SYSTEM_RAM);
    EXPECT_EQ(host.memoryMap[0].ptr, host.Memory(RETRO_MEMORY_SYSTEM_RAM, &size));
    EXPECT_EQ(host.memoryMap[0].len, 0x10000u);
}

TEST_F(LibretroTest, ConsoleEepromIsKeptInTheSaveFolder) {
    // The cartridge counts its boots in the console's EEPROM, words 0 and 1.
    const std::vector<uint8_t> image = Cartridge("consoleboot.ws");
    struct Case {
        const char* model;
        const char* file;
        size_t size;
    };
    // Each model keeps a file of its own in its own size, so changing the model does not mix the
    // two.
    const Case cases[] = {{"color", "console-color.eeprom", 2048}, {"mono", "console-mono.eeprom", 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        host.SetOption("zebwin_model", c.model);
        const std::string path = saveDir + "/" + c.file;
        // The first boot finds no file and leaves a count of 1. The second can reach 2 only if the
        // core read that file back at load.
        for (uint8_t boot = 1; boot <= 2; ++boot) {
            ASSERT_TRUE(host.Load(image, "consoleboot.ws"));
            for (int f = 0; f < 10; ++f) host.Run();
            // The file is read only after Unload, by when the core must have written it.
            host.Unload();
            const std::vector<uint8_t> bytes = ReadFile(path);
            ASSERT_EQ(bytes.size(), c.size);
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
                      (std::vector<uint8_t>{0x42, 0x5A, boot, 0}));
        }
    }
    // Written only when a game changed it: the demo leaves no file.
    const std::string color = saveDir + "/console-color.eeprom";
    // The colour file from the loop has to go, or the check below would find it and blame the
    // demo.
    fs::remove(color);
    host.SetOption("zebwin_model", "color");
    ASSERT_TRUE(host.Load(Cartridge("demo.ws"), "demo.ws"));
    for (int f = 0; f < 10; ++f) host.Run();
    host.Unload();
    EXPECT_FALSE(fs::exists(color));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(saveDir)) names.push_back(entry.path().filename().string());
    // The mono file from the loop is all that may remain, which also rules out leftover temporary
    // files.
    EXPECT_EQ(names, std::vector<std::string>{"console-mono.eeprom"});
}

TEST_F(LibretroTest, VerticalGameAsksTheFrontendToTurnThePicture) {
    struct Case {
        const char* name;
        bool headerFlag;
        const char* rotation;
        // The rotations the frontend was asked for, in libretro's quarter turns, right after
        // loading and after ten more frames. {0, 1} means that the game started flat and was
        // turned while it ran.
        std::vector<unsigned> atLoad, afterFrames;
    };
    // The vertical cartridge also lights the vertical icon, which a game
    // without the header's flag turns by.
    const Case cases[] = {
        {"header flag", true, "auto", {1}, {1}},
        {"icon only", false, "auto", {0}, {0, 1}},
        {"rotation off", true, "off", {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Stop();
        host.Start();
        host.SetOption("zebwin_rotation", c.rotation);
        std::vector<uint8_t> image = Cartridge("vertical.ws");
        SetVerticalFlag(&image, c.headerFlag);
        ASSERT_TRUE(host.Load(image, "vertical.ws"));
        EXPECT_EQ(host.rotations, c.atLoad);
        retro_system_av_info av{};
        host.api.get_system_av_info(&av);
        // Turned, the picture is taller than wide, so the aspect ratio is the other way up from
        // the start.
        EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, c.atLoad.back() ? 144.0f / 224.0f : 224.0f / 144.0f);
        for (int f = 0; f < 10; ++f) host.Run();
        EXPECT_EQ(host.rotations, c.afterFrames);
        // A turn during play must also send the new shape, and only once, as the frontend has
        // already read the geometry at load.
        if (c.afterFrames.size() > c.atLoad.size()) {
            ASSERT_EQ(host.geometries.size(), 1u);
            EXPECT_FLOAT_EQ(host.geometries[0].aspect_ratio, 144.0f / 224.0f);
        }
    }
    // The option turns a running game's picture back.
    host.SetOption("zebwin_rotation", "auto");
    // The core picks up the changed option during a run, so one frame is needed before the check.
    host.Run();
    EXPECT_EQ(host.rotations.back(), 1u);
}

TEST_F(LibretroTest, ButtonsReachTheConsoleTurnedForAVerticalGame) {
    // The cartridge ORs every keypad row it reads into RAM: 0x0301 the
    // buttons row (B, A, START in bits 3-1), 0x0302 the X pad, 0x0304 the
    // Y pad (bit 0 = 1 ... bit 3 = 4).
    struct Case {
        bool vertical;
        uint32_t pad;
        int16_t rightX, rightY;
        uint8_t buttons, xpad, ypad;
    };
    // Right and down together are X2 and X3, bits 1 and 2, or 0x6. The stick works the Y pad: full
    // right and up give Y2 and Y1, 0x3, while -20000 counts as left and 16000 is still too little
    // for down. The value -32768 matters because its negative does not fit in 16 bits.
    const Case cases[] = {
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_UP), 0, 0, 0, 0x1, 0},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_RIGHT) | Pad(RETRO_DEVICE_ID_JOYPAD_DOWN), 0, 0, 0, 0x6, 0},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_LEFT), 0, 0, 0, 0x8, 0},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_A), 0, 0, 0x4, 0, 0},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_B) | Pad(RETRO_DEVICE_ID_JOYPAD_START), 0, 0, 0xA, 0, 0},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_X), 0, 0, 0, 0, 0x1},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_R), 0, 0, 0, 0, 0x2},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_L), 0, 0, 0, 0, 0x4},
        {false, Pad(RETRO_DEVICE_ID_JOYPAD_Y), 0, 0, 0, 0, 0x8},
        {false, 0, 32767, -32768, 0, 0, 0x3},
        {false, 0, -20000, 16000, 0, 0, 0x8},
        // Held vertically the X pad's controls steer the Y pad, the player's
        // up being the key that points right when held horizontally.
        {true, Pad(RETRO_DEVICE_ID_JOYPAD_UP), 0, 0, 0, 0, 0x2},
        {true, Pad(RETRO_DEVICE_ID_JOYPAD_LEFT), 0, 0, 0, 0, 0x1},
        {true, Pad(RETRO_DEVICE_ID_JOYPAD_X), 0, 0, 0, 0x2, 0},
        {true, Pad(RETRO_DEVICE_ID_JOYPAD_Y), 0, 0, 0, 0x1, 0},
        {true, Pad(RETRO_DEVICE_ID_JOYPAD_A), 0, 0, 0x4, 0, 0},
        {true, 0, 0, 32767, 0, 0x8, 0},
    };
    // A frontend may hand over all buttons in one mask or answer for each button; both ways must
    // give the same keys. The core is restarted for each row, with the choice made before Start.
    for (bool bitmasks : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (c.vertical ? "vertical" : "horizontal") << " pad " << std::hex
                                              << c.pad << std::dec << " stick " << c.rightX << "," << c.rightY
                                              << (bitmasks ? " bitmask" : " per button"));
            host.Stop();
            host.bitmasks = bitmasks;
            host.Start();
            std::vector<uint8_t> image = TestCartridge("buttons.wsc");
            SetVerticalFlag(&image, c.vertical);
            ASSERT_TRUE(host.Load(image, "buttons.wsc"));
            // Idle frames first, so the cartridge is already reading its keypad when the buttons
            // go down.
            for (int f = 0; f < 3; ++f) host.Run();
            for (int f = 0; f < 3; ++f) host.Run(c.pad, c.rightX, c.rightY);
            host.Run();
            // Bit 0 of this row is left out of the comparison, as A, B and START are in bits 1 to
            // 3. The bits outlast the release because the cartridge only ever adds to them.
            EXPECT_EQ(Ram(0x0301) & 0x0E, c.buttons);
            EXPECT_EQ(Ram(0x0302), c.xpad);
            EXPECT_EQ(Ram(0x0304), c.ypad);
        }
    }
}

TEST_F(LibretroTest, FollowsTheFrameLengthTheGameSets) {
    // The cartridge sets its last line to 199, then 99 and back to 158
    // within one frame (its vertical blank never comes while it is 99).
    ASSERT_TRUE(host.Load(TestCartridge("lines.ws"), "lines.ws"));
    for (int f = 0; f < 12; ++f) host.Run();
    ASSERT_EQ(Ram(0x04FE), 0xDE) << "the cartridge ran to its end";
    std::vector<double> rates;
    for (const retro_system_av_info& av : host.avChanges) {
        rates.push_back(av.timing.fps);
        EXPECT_DOUBLE_EQ(av.timing.sample_rate, 24000.0);
        EXPECT_EQ(av.geometry.base_width, 224u);
    }
    const auto rate = [](int lines) { return 3072000.0 / (256.0 * lines); };
    // A last line of 199 means 200 lines, or exactly 60 frames a second. The short spell at 99
    // completes no frame, so a rate for 100 lines must not show up between the two.
    EXPECT_EQ(rates, (std::vector<double>{rate(200), rate(159)}));
    retro_system_av_info av{};
    host.api.get_system_av_info(&av);
    EXPECT_DOUBLE_EQ(av.timing.fps, rate(159));
}

TEST_F(LibretroTest, RefusesABadImageWithOneLogLine) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        bool null;
    };
    // Nine bytes are one short of the smallest image accepted, and the gz row packs the same nine,
    // so the size check must also apply to what was unpacked. The null row stands for a frontend
    // that passes no game at all.
    const Case cases[] = {
        {"bad.ws", {}, false},
        {"nine.ws", std::vector<uint8_t>(9, 0xEA), false},
        {"unreadable.ws", {}, true},
        {"damaged.zip", std::vector<uint8_t>(4096, 0x50), false},
        {"empty.7z", Pack(Kind::SevenZip, {{"notes.txt", {'h', 'i'}}}), false},
        {"small.ws.gz", Pack(Kind::Gz, {{"small.ws", std::vector<uint8_t>(9, 0xEA)}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        EXPECT_FALSE(c.null ? host.LoadNull() : host.Load(c.image, c.name));
        ASSERT_EQ(host.log.size(), 1u);
        EXPECT_EQ(host.log[0].level, RETRO_LOG_ERROR);
        EXPECT_NE(host.log[0].text.find(c.name), std::string::npos) << host.log[0].text;
        // Nothing runs, nothing is handed out, nothing can be saved.
        host.Run();
        EXPECT_EQ(host.framesShown, 0);
        EXPECT_EQ(host.api.serialize_size(), 0u);
        size_t size = 1;
        EXPECT_EQ(host.Memory(RETRO_MEMORY_SYSTEM_RAM, &size), nullptr);
        EXPECT_EQ(size, 0u);
    }
    // The smallest image the machine takes still loads.
    EXPECT_TRUE(host.Load(std::vector<uint8_t>(10, 0xFF), "tiny.ws"));
}

TEST_F(LibretroTest, PlaysTheFirstCartridgeInAnArchive) {
    const std::vector<uint8_t> demo = Cartridge("demo.ws");
    ASSERT_TRUE(host.Load(demo, "demo.ws"));
    const std::vector<Frame> plain = RunCore(30, kDemoScript);
    host.Unload();
    struct Case {
        const char* name;
        Kind kind;
        std::vector<Member> members;
    };
    // The zip has a text file before the demo and another cartridge after it; neither may be
    // played in its place.
    const Case cases[] = {
        {"demo.zip", Kind::Zip, {{"readme.txt", {'x'}}, {"demo.ws", demo}, {"vertical.ws", Cartridge("vertical.ws")}}},
        {"demo.7z", Kind::SevenZip, {{"demo.ws", demo}}},
        {"demo.ws.gz", Kind::Gz, {{"demo.ws", demo}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.Load(Pack(c.kind, c.members), c.name));
        // Equal frames show that the unpacked image is the demo itself and that the archive left
        // no mark on how it runs.
        EXPECT_EQ(RunCore(30, kDemoScript), plain);
        host.Unload();
    }
}

TEST_F(LibretroTest, ResetAndAnotherGameStartAfresh) {
    const std::vector<uint8_t> demo = Cartridge("demo.ws");
    ASSERT_TRUE(host.Load(demo, "demo.ws"));
    const std::vector<Frame> fresh = RunCore(60, kDemoScript);
    host.api.reset();
    // The script starts again at frame 0, so a reset must give the same pictures and sounds as a
    // fresh load.
    EXPECT_EQ(RunCore(60, kDemoScript), fresh);
    host.Unload();

    ASSERT_TRUE(host.Load(Cartridge("vertical.ws"), "vertical.ws"));
    RunCore(5, {});
    host.Unload();
    ASSERT_TRUE(host.Load(demo, "demo.ws"));
    EXPECT_EQ(RunCore(60, kDemoScript), fresh);
    // One entry for each load: the demo flat, the vertical game turned, the demo flat again. The
    // reset adds none, and the turn must not carry over to the next game.
    EXPECT_EQ(host.rotations, (std::vector<unsigned>{0, 1, 0}));
}

}  // namespace
