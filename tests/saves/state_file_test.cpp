// State files: what goes in comes back, and anything that does not belong
// to this machine and cartridge is refused without touching it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StateFile.h"

namespace {

struct Machine {
    uint8_t cpu[14];
    uint8_t ram[300];
    uint8_t empty[1];

    // The pointers are only good while this Machine lives and stays put. The last section has
    // length 0, to cover a section without data.
    std::vector<StateSection> Sections() { return {{"cpu", cpu, sizeof cpu}, {"memory", ram, sizeof ram}, {"none", empty, 0}}; }
    void Fill(uint8_t seed) {
        for (size_t i = 0; i < sizeof cpu; ++i) cpu[i] = static_cast<uint8_t>(seed + i);
        for (size_t i = 0; i < sizeof ram; ++i) ram[i] = static_cast<uint8_t>(seed * 3 + i * 5);
    }
    // Comparing raw memory works because the members are all byte arrays, which leave no padding.
    bool operator==(const Machine& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

const StateIdentity kGame{1, 0xCAFEF00D, 65536};

TEST(Crc32, KnownValue) {
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
}

TEST(StateFile, RoundTrip) {
    Machine saved{}, loaded{};
    saved.Fill(7);
    const std::vector<uint8_t> file = EncodeState(kGame, saved.Sections().data(), 3);
    std::string error;
    ASSERT_TRUE(DecodeState(file, kGame, loaded.Sections().data(), 3, &error)) << error;
    EXPECT_TRUE(loaded == saved);
}

std::vector<uint8_t> Encoded(const StateIdentity& identity) {
    Machine m{};
    m.Fill(9);
    return EncodeState(identity, m.Sections().data(), 3);
}

// Another header, resealed with a correct checksum: refused for its
// content, not for damage.
std::vector<uint8_t> WithVersion(uint32_t version) {
    std::vector<uint8_t> file = Encoded(kGame);
    std::memcpy(&file[8], &version, 4);
    file.resize(file.size() - 4);
    const uint32_t crc = Crc32(file.data(), file.size());
    // Low byte first: 0xCBF43926 would be appended as 26 39 F4 CB.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return file;
}

TEST(StateFile, RefusalsLeaveTheMachineAlone) {
    std::vector<uint8_t> truncated = Encoded(kGame);
    truncated.resize(truncated.size() / 2);
    Machine other{};
    other.Fill(9);
    // Dropping the zero-length section leaves the machine's data the same, so only the section
    // list can give the mismatch away.
    std::vector<StateSection> fewer = other.Sections();
    fewer.pop_back();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* says;
    } cases[] = {
        {"another cartridge", Encoded({1, 0xCAFEF00E, 65536}), "another cartridge"},
        {"same checksum, other size", Encoded({1, 0xCAFEF00D, 131072}), "another cartridge"},
        {"other model", Encoded({0, 0xCAFEF00D, 65536}), "made on the WonderSwan, this is the WonderSwan Color"},
        {"newer format", WithVersion(kStateVersion + 1), "another version"},
        {"cut short", truncated, "damaged"},
        {"other sections", EncodeState(kGame, fewer.data(), 2), "sections do not match"},
        {"not a state", std::vector<uint8_t>(100, 'Z'), "not a zebwin state"},
        {"empty", {}, "not a zebwin state"},
    };
    for (const Case& c : cases) {
        Machine running{};
        // Seed 1 against the files' 9 makes every cpu and ram byte differ: cpu[0] is 1 against 9,
        // ram[0] 3 against 27.
        running.Fill(1);
        const Machine before = running;
        std::string error;
        EXPECT_FALSE(DecodeState(c.file, kGame, running.Sections().data(), 3, &error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(running == before) << c.what;
    }
}

TEST(StateFile, EveryFlippedByteIsCaught) {
    const std::vector<uint8_t> good = Encoded(kGame);
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> file = good;
        // XOR with a nonzero mask always changes the byte, and the loop reaches the header and the
        // stored checksum as well as the data.
        file[at] ^= 0x10;
        Machine running{};
        running.Fill(1);
        const Machine before = running;
        std::string error;
        ASSERT_FALSE(DecodeState(file, kGame, running.Sections().data(), 3, &error)) << "byte " << at;
        ASSERT_TRUE(running == before) << "byte " << at;
    }
}

}  // namespace
