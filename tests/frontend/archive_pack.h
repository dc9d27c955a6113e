// Packs cartridges the way a player's archiver would, with the library the
// loader reads them with: for the tests of everything that reads archives.
#pragma once
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace archive_pack {

struct Member {
    std::string name;
    std::vector<uint8_t> bytes;
};

enum class Kind { Zip, SevenZip, Gz };

// Packs members the way a player's archiver would.
inline std::vector<uint8_t> Pack(Kind kind, const std::vector<Member>& members) {
    std::vector<uint8_t> out(64u << 20);
    size_t used = 0;
    archive* a = archive_write_new();
    if (kind == Kind::Zip) archive_write_set_format_zip(a);
    if (kind == Kind::SevenZip) archive_write_set_format_7zip(a);
    if (kind == Kind::Gz) {
        archive_write_add_filter_gzip(a);
        archive_write_set_format_raw(a);
    }
    EXPECT_EQ(archive_write_open_memory(a, out.data(), out.size(), &used), ARCHIVE_OK) << archive_error_string(a);
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, la_int64_t(m.bytes.size()));
        EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
        EXPECT_EQ(archive_write_data(a, m.bytes.data(), m.bytes.size()), la_ssize_t(m.bytes.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

}  // namespace archive_pack
