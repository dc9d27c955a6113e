/*
 * Copies the live sections of the machine record into one block and back. Save reuses the layout
 * while the sections' addresses and sizes stay the same; Restore writes through the addresses
 * stored then.
 */
#include "MachineSnapshot.h"

#include <cstring>

#include "ws.h"

namespace {

constexpr int kMaxSections = 32;

}  // namespace

bool MachineSnapshot::SameLayout() const {
    WsStateSection sections[kMaxSections];
    const int count = ws_live_sections(sections, kMaxSections);
    // Checked first, so the loop never indexes past parts_.
    if (static_cast<size_t>(count) != parts_.size()) return false;
    for (int i = 0; i < count; ++i)
        if (sections[i].data != parts_[i].live || sections[i].size != parts_[i].size) return false;
    return true;
}

bool MachineSnapshot::Save() {
    const bool same = !bytes_.empty() && SameLayout();
    if (!same) {
        WsStateSection sections[kMaxSections];
        const int count = ws_live_sections(sections, kMaxSections);
        parts_.clear();
        size_t offset = 0;
        for (int i = 0; i < count && i < kMaxSections; ++i) {
            parts_.push_back(Part{static_cast<uint8_t*>(sections[i].data), offset, sections[i].size});
            // Rounds up to the boundary: 300 bytes take 512, 256 take 256.
            offset += (sections[i].size + kAlign - 1) / kAlign * kAlign;
        }
        // Zeroed, so the padding has a fixed content.
        bytes_.assign(offset, 0);
    }
    for (const Part& p : parts_) std::memcpy(bytes_.data() + p.offset, p.live, p.size);
    return same;
}

void MachineSnapshot::Restore() const {
    if (bytes_.empty()) return;
    for (const Part& p : parts_) std::memcpy(p.live, bytes_.data() + p.offset, p.size);
    // Must follow the copying, as it works from the restored record.
    ws_record_changed();
}

void MachineSnapshot::Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    parts_.clear();
}
