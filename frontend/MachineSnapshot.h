// The machine record copied in memory and put back: what run-ahead does
// every frame and rewind every few frames, so it is a plain copy of the
// record's live sections (the battery memory the cartridge lacks left out),
// without the header and checksum of a state file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class MachineSnapshot {
public:
    // Sections start on this boundary in the copy, so that rewind can
    // number its blocks without splitting one across two sections.
    static constexpr size_t kAlign = 256;

    // Copies the record. False when the record's layout differs from the
    // last copy's (another cartridge, with other battery memory): the copy
    // was laid out afresh.
    bool Save();
    // Puts the copy back and rebuilds what the units derive from it. Does
    // nothing before the first Save.
    void Restore() const;
    bool Empty() const { return bytes_.empty(); }
    void Clear();
    // True when the record is still laid out as the copy is.
    bool SameLayout() const;

    // The copy: each section at its offset, zero padding between them.
    struct Part {
        uint8_t* live;    // the section in the running machine
        size_t offset;    // where the copy of it starts
        size_t size;
    };
    const std::vector<Part>& Parts() const { return parts_; }
    uint8_t* Data() { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    std::vector<Part> parts_;
};
