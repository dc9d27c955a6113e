// The boundary as programs use it: one machine, started again and again,
// with its record saved and put back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ws.h"

namespace {

std::string cart(const char* name) { return std::string(ZEB_CARTRIDGE_DIR) + "/" + name; }

uint64_t frame_hash() {
    const uint16_t* fb = ws_frame_buffer();
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT; ++i) h = (h ^ fb[i]) * 0x100000001B3ull;
    return h;
}

// Hashes of `frames` drawn frames, the buttons changing now and then so
// that the demo's program takes several paths.
std::vector<uint64_t> run(int frames) {
    std::vector<uint64_t> hashes;
    for (int f = 0; f < frames; ++f) {
        ws_set_buttons((f / 7) % 3 == 1 ? 1u << WS_BUTTON_X2 : (f / 11) % 2 ? 1u << WS_BUTTON_A : 0);
        ws_run_frame(1);
        hashes.push_back(frame_hash());
    }
    return hashes;
}

TEST(Boundary, RefusesImagesWithoutAHeader) {
    const uint8_t tiny[9] = {};
    EXPECT_EQ(ws_load(tiny, sizeof tiny, WS_MODEL_AUTO), 0);
    EXPECT_EQ(ws_load(nullptr, 100, WS_MODEL_AUTO), 0);
    EXPECT_EQ(ws_load_file(cart("no-such-cartridge.ws").c_str(), WS_MODEL_AUTO), 0);
}

// The first load in this process is as fresh as a new process: loading
// another cartridge and coming back must change nothing.
TEST(Boundary, RestartingGivesTheSameFramesAsTheFirstStart) {
    ASSERT_EQ(ws_load_file(cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
    const std::vector<uint64_t> first = run(120);

    ASSERT_EQ(ws_load_file(cart("vidcolor.wsc").c_str(), WS_MODEL_AUTO), 1);
    run(30);
    ws_reset();
    run(5);

    ASSERT_EQ(ws_load_file(cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
    EXPECT_EQ(run(120), first);
}

TEST(Boundary, ModelComesFromTheCallerOrTheHeader) {
    struct Case {
        const char* name;
        int model;
        uint8_t color;
    };
    const Case cases[] = {
        {"demo.ws", WS_MODEL_AUTO, 1},   // its header asks for colour
        {"demo.ws", WS_MODEL_MONO, 0},   {"vidmono.ws", WS_MODEL_AUTO, 0},
        {"vidmono.ws", WS_MODEL_COLOR, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ws_load_file(cart(c.name).c_str(), c.model), 1) << c.name;
        EXPECT_EQ(ws_color_mode, c.color) << c.name << " model " << c.model;
    }
}

// A mono program that keeps its stack above 0x4000 runs on a Color, in
// mono mode, and not on a mono console, which has no RAM there.
TEST(Boundary, HighRamIsThereOnAColorInMonoModeOnly) {
    struct Case {
        int model;
        uint16_t popped;
        uint8_t high_byte;
        uint8_t color_bit;
    };
    const Case cases[] = {
        {WS_MODEL_COLOR, 0x1234, 0xA5, 0x02},
        {WS_MODEL_AUTO, 0xFFFF, 0xFF, 0x00},  // its header has no colour flag
        {WS_MODEL_MONO, 0xFFFF, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_EQ(ws_load_file(cart("highram.ws").c_str(), c.model), 1);
        for (int f = 0; f < 3; ++f) ws_run_frame(0);
        const uint8_t* ram = ws_internal_ram;
        ASSERT_EQ(ram[0x204], 0x5A) << "the program did not finish";
        EXPECT_EQ(ram[0x200] | ram[0x201] << 8, c.popped);
        EXPECT_EQ(ram[0x202], c.high_byte);
        EXPECT_EQ(ram[0x203] & 0x02, c.color_bit) << "port 0xA0 bit 1 tells a Color";
        EXPECT_EQ(ws_ports[0x60] & 0x80, 0) << "the program never leaves mono mode";
    }
}

// A save state is the record's sections: copied out at frame N and put back
// after other work (another cartridge included), the same frames follow.
TEST(Boundary, RecordSectionsRestoreTheMachineExactly) {
    ASSERT_EQ(ws_load_file(cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
    run(90);
    WsStateSection sections[16];
    const int count = ws_state_sections(sections, 16);
    ASSERT_GT(count, 0);
    ASSERT_LE(count, 16);
    std::vector<std::vector<uint8_t>> saved;
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        const auto* p = static_cast<const uint8_t*>(sections[i].data);
        saved.emplace_back(p, p + sections[i].size);
        total += sections[i].size;
    }
    // Only the padding between sub-records may be left out.
    EXPECT_LE(total, sizeof(WsMachine));
    EXPECT_LT(sizeof(WsMachine) - total, 8 * count) << "a sub-record is missing from the sections";
    const std::vector<uint64_t> after = run(60);

    ASSERT_EQ(ws_load_file(cart("vidmono.ws").c_str(), WS_MODEL_AUTO), 1);
    run(20);
    ASSERT_EQ(ws_load_file(cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
    ASSERT_EQ(ws_state_sections(sections, 16), count);
    for (int i = 0; i < count; ++i) std::memcpy(sections[i].data, saved[i].data(), saved[i].size());
    ws_record_changed();
    EXPECT_EQ(run(60), after);
}

// The live sections are the record less the battery memory the cartridge
// does not have; restoring them alone brings the same frames back.
TEST(Boundary, LiveSectionsLeaveOutOnlyUnreachableBatteryMemory) {
    struct Case {
        const char* name;
        uint32_t sram, eeprom;
    };
    const Case cases[] = {{"demo.ws", 0, 0}, {"sramboot.ws", 0x2000, 0}, {"eepboot.ws", 0, 128},
                          {"sramframe.ws", 0x80000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ws_load_file(cart(c.name).c_str(), WS_MODEL_AUTO), 1);
        WsStateSection all[16], live[32];
        const int allCount = ws_state_sections(all, 16);
        const int liveCount = ws_live_sections(live, 32);
        ASSERT_LE(liveCount, 32);
        size_t allBytes = 0, liveBytes = 0;
        for (int i = 0; i < allCount; ++i) allBytes += all[i].size;
        for (int i = 0; i < liveCount; ++i) liveBytes += live[i].size;
        const size_t left = sizeof ws_machine.memory.sram - c.sram + sizeof ws_machine.memory.eeprom - c.eeprom;
        // The memory sub-record's padding is in its section, not in the parts.
        EXPECT_LE(liveBytes, allBytes - left);
        EXPECT_GE(liveBytes + 8, allBytes - left);

        run(40);
        std::vector<std::vector<uint8_t>> saved;
        for (int i = 0; i < liveCount; ++i) {
            const auto* p = static_cast<const uint8_t*>(live[i].data);
            saved.emplace_back(p, p + live[i].size);
        }
        const std::vector<uint64_t> after = run(50);
        for (int i = 0; i < liveCount; ++i)
            if (!saved[i].empty()) std::memcpy(live[i].data, saved[i].data(), saved[i].size());
        ws_record_changed();
        EXPECT_EQ(run(50), after);
    }
}

TEST(Boundary, BatteryMemoryFollowsTheSaveType) {
    struct Case {
        uint8_t save_type;
        uint32_t size;
        bool eeprom;
    };
    const Case cases[] = {{0x00, 0, false},       {0x01, 0x2000, false},  {0x02, 0x8000, false},
                          {0x03, 0x20000, false}, {0x04, 0x40000, false}, {0x05, 0x80000, false},
                          {0x10, 128, true},      {0x20, 2048, true},     {0x50, 1024, true},
                          {0x06, 0, false},       {0x30, 0, false}};
    std::vector<uint8_t> image(0x20000, 0xFF);
    for (const Case& c : cases) {
        image[image.size() - 5] = c.save_type;
        ASSERT_EQ(ws_load(image.data(), uint32_t(image.size()), WS_MODEL_MONO), 1);
        const WsMemoryView v = ws_battery_memory();
        EXPECT_EQ(v.size, c.size) << std::hex << int(c.save_type);
        if (c.size) {
            EXPECT_EQ(v.data, c.eeprom ? ws_eeprom : ws_sram) << std::hex << int(c.save_type);
        }
    }
}

TEST(Boundary, LogLinesGoOnlyToTheCallback) {
    std::string log;
    WsCallbacks callbacks;
    callbacks.user = &log;
    callbacks.log = [](void* user, const char* text) { *static_cast<std::string*>(user) += text; };
    ws_set_callbacks(callbacks);
    ASSERT_EQ(ws_load_file(cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
    ws_set_callbacks(WsCallbacks{});
    EXPECT_NE(log.find("developper Id: 0x"), std::string::npos) << log;
    const size_t before = log.size();
    ASSERT_EQ(ws_load_file(cart("demo.ws").c_str(), WS_MODEL_AUTO), 1);
    EXPECT_EQ(log.size(), before) << "no callback, no log";
}

}  // namespace
