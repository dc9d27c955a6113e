/*
 * Packs a caller's table of named memory blocks into one checksummed byte buffer and unpacks it
 * again. EncodeState appends the header, the sections in table order and a CRC; DecodeState first
 * checks that CRC, then walks the same order through a Reader. The two must change together, and
 * kStateVersion with them, or older files would be read with the wrong layout. Table order, names
 * and sizes are therefore part of the format.
 */
#include "StateFile.h"

#include <cstring>

namespace {

constexpr char kMagic[8] = {'Z', 'E', 'B', 'S', 'T', 'A', 'T', 'E'};

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads forward through the file; any read past the end sets `bad`.
struct Reader {
    const std::vector<uint8_t>& bytes;
    // Can lie before bytes.size(): DecodeState passes the body length, so the trailing checksum is
    // never read as section data.
    size_t end;
    size_t pos = 0;
    bool bad = false;

    const uint8_t* Take(size_t n) {
        // pos never passes end, so the subtraction cannot wrap, while pos + n could with a 32-bit
        // size_t and a huge size from the file. Since bad sticks, several reads can share one
        // check.
        if (bad || n > end - pos) {
            bad = true;
            return nullptr;
        }
        const uint8_t* p = bytes.data() + pos;
        pos += n;
        return p;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        // A failed read gives 0, which is also a valid value, so only bad tells them apart.
        return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
    }
    uint8_t U8() {
        const uint8_t* p = Take(1);
        return p ? *p : 0;
    }
};

// CRC-32 as zip and PNG use it (reflected polynomial 0xEDB88320), one
// byte at a time: it runs once per cartridge and per state.
struct CrcTable {
    uint32_t entry[256] = {};
    constexpr CrcTable() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // For n = 0x80, seven shifts bring c to 1 and the eighth step gives entry[0x80] =
            // 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};
constexpr CrcTable kCrcTable;

const char* ModelName(uint32_t model) { return model == 1 ? "WonderSwan Color" : "WonderSwan"; }

}  // namespace

// Starting from all ones makes leading zero bytes count; zero bytes of input give 0.
uint32_t Crc32(const void* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) crc = kCrcTable.entry[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::vector<uint8_t> EncodeState(const StateIdentity& identity, const StateSection* sections, int count) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU32(&out, kStateVersion);
    PutU32(&out, identity.model);
    PutU32(&out, identity.cartCrc);
    PutU32(&out, identity.cartSize);
    PutU32(&out, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t length = std::strlen(sections[i].name);
        // One byte holds the length, so a section name may have at most 255 characters.
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), sections[i].name, sections[i].name + length);
        PutU32(&out, sections[i].size);
        const uint8_t* data = static_cast<const uint8_t*>(sections[i].data);
        out.insert(out.end(), data, data + sections[i].size);
    }
    // The CRC is computed before PutU32 appends it, so it does not cover itself.
    PutU32(&out, Crc32(out.data(), out.size()));
    return out;
}

bool DecodeState(const std::vector<uint8_t>& bytes, const StateIdentity& identity, const StateSection* sections,
                 int count, std::string* error) {
    // At least 12 bytes are needed, so memcmp stays inside the buffer and the subtraction below
    // cannot wrap.
    if (bytes.size() < sizeof kMagic + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        *error = "not a zebwin state file";
        return false;
    }
    const size_t body = bytes.size() - 4;
    Reader crc{bytes, bytes.size()};
    crc.pos = body;
    if (crc.U32() != Crc32(bytes.data(), body)) {
        *error = "the file is damaged (checksum mismatch)";
        return false;
    }
    Reader in{bytes, body};
    in.Take(sizeof kMagic);
    const uint32_t version = in.U32();
    if (version != kStateVersion) {
        *error = "made by another version (format " + std::to_string(version) + ", this one reads " +
                 std::to_string(kStateVersion) + ")";
        return false;
    }
    const uint32_t model = in.U32();
    const uint32_t cartCrc = in.U32();
    const uint32_t cartSize = in.U32();
    if (in.bad) {
        *error = "the file is cut short";
        return false;
    }
    if (cartCrc != identity.cartCrc || cartSize != identity.cartSize) {
        *error = "made with another cartridge";
        return false;
    }
    if (model != identity.model) {
        *error = std::string("made on the ") + ModelName(model) + ", this is the " + ModelName(identity.model);
        return false;
    }
    // Check every section before copying any, so a refusal changes nothing.
    if (in.U32() != static_cast<uint32_t>(count)) {
        *error = "its sections do not match this machine";
        return false;
    }
    // These pointers lead into bytes, which stays unchanged until the final copy.
    std::vector<const uint8_t*> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t length = in.U8();
        const uint8_t* name = in.Take(length);
        const uint32_t size = in.U32();
        data[static_cast<size_t>(i)] = in.Take(size);
        // The order matters: after a failed read name may be null, and equal lengths keep memcmp
        // within both names.
        if (in.bad || length != std::strlen(sections[i].name) || std::memcmp(name, sections[i].name, length) != 0 ||
            size != sections[i].size) {
            *error = "its sections do not match this machine";
            return false;
        }
    }
    // Extra bytes between the last section and the checksum also refuse the file.
    if (in.pos != body) {
        *error = "its sections do not match this machine";
        return false;
    }
    for (int i = 0; i < count; ++i) std::memcpy(sections[i].data, data[static_cast<size_t>(i)], sections[i].size);
    return true;
}
