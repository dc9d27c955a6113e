#include "RewindHistory.h"

#include <cstring>

#include "ws.h"

namespace {

constexpr size_t kWord = 8;
constexpr size_t kWordsPerBlock = RewindHistory::kBlock / kWord;
static_assert(kWordsPerBlock <= 32, "a block's changed words fit one 32-bit mask");

// A delta is a list of changed blocks: u32 block number, u32 mask of the
// words that changed, then the old value of each of those words.
constexpr size_t kEntryHead = 8;

uint64_t LoadWord(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
uint32_t GetU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void RewindHistory::Configure(uint32_t maxFrames, size_t maxBytes) {
    maxFrames_ = maxFrames;
    maxBytes_ = maxBytes;
    if (maxFrames_ == 0) {
        Clear();
        newest_.Clear();
        scratch_.clear();
        scratch_.shrink_to_fit();
        pending_.shrink_to_fit();
        return;
    }
    Evict();
}

void RewindHistory::Clear() {
    started_ = false;
    pending_.clear();
    segments_.clear();
    deltaBytes_ = 0;
}

RewindHistory::FrameInput RewindHistory::CurrentInput() {
    FrameInput in{};
    for (int b = 0; b < WS_BUTTON_COUNT; ++b)
        if (ws_buttons[b]) in.buttons = static_cast<uint16_t>(in.buttons | 1u << b);
    in.cyclesByLine = ws_cyclesByLine;
    return in;
}

void RewindHistory::Apply(const FrameInput& input) {
    ws_set_buttons(input.buttons);
    ws_cyclesByLine = input.cyclesByLine;
}

void RewindHistory::BeforeFrame() {
    if (!Enabled()) return;
    // Battery memory of another size: another cartridge, whose past this is not.
    if (started_ && !newest_.SameLayout()) Clear();
    if (!started_) {
        newest_.Save();
        pending_.reserve(2 * kKeyInterval);
        started_ = true;
    } else if (pending_.size() >= kKeyInterval) {
        Capture();
    }
    pending_.push_back(CurrentInput());
}

void RewindHistory::Capture() {
    uint8_t* kept = newest_.Data();
    // Room for every block changed, the worst case, so that a capture never
    // grows the buffer while it writes.
    const size_t worst = newest_.Size() / kBlock * (kEntryHead + kBlock);
    if (scratch_.size() < worst) scratch_.resize(worst);
    uint8_t* out = scratch_.data();
    for (const MachineSnapshot::Part& part : newest_.Parts()) {
        for (size_t at = 0; at < part.size; at += kBlock) {
            const size_t length = part.size - at < kBlock ? part.size - at : kBlock;
            const uint8_t* live = part.live + at;
            uint8_t* old = kept + part.offset + at;
            if (std::memcmp(live, old, length) == 0) continue;
            uint8_t* head = out;
            out += kEntryHead;
            uint32_t mask = 0;
            for (size_t w = 0; w * kWord < length; ++w) {
                const size_t n = length - w * kWord < kWord ? length - w * kWord : kWord;
                const bool same = n == kWord ? LoadWord(live + w * kWord) == LoadWord(old + w * kWord)
                                             : std::memcmp(live + w * kWord, old + w * kWord, n) == 0;
                if (same) continue;
                mask |= 1u << w;
                // A short last word carries the copy's zero padding with it.
                std::memcpy(out, old + w * kWord, kWord);
                out += kWord;
            }
            PutU32(head, static_cast<uint32_t>((part.offset + at) / kBlock));
            PutU32(head + 4, mask);
            std::memcpy(old, live, length);
        }
    }
    Segment segment;
    segment.delta.assign(scratch_.data(), out);
    segment.inputs.swap(pending_);
    pending_.reserve(2 * kKeyInterval);
    deltaBytes_ += segment.delta.capacity() + segment.inputs.capacity() * sizeof(FrameInput);
    segments_.push_back(std::move(segment));
    Evict();
}

void RewindHistory::ApplyDelta(const std::vector<uint8_t>& delta) {
    uint8_t* kept = newest_.Data();
    const uint8_t* in = delta.data();
    const uint8_t* end = in + delta.size();
    while (in < end) {
        uint8_t* block = kept + size_t(GetU32(in)) * kBlock;
        const uint32_t mask = GetU32(in + 4);
        in += kEntryHead;
        for (size_t w = 0; w < kWordsPerBlock; ++w) {
            if (!(mask & (1u << w))) continue;
            std::memcpy(block + w * kWord, in, kWord);
            in += kWord;
        }
    }
}

void RewindHistory::Evict() {
    while (!segments_.empty() && (Frames() >= maxFrames_ + kKeyInterval || Bytes() > maxBytes_)) {
        const Segment& oldest = segments_.front();
        deltaBytes_ -= oldest.delta.capacity() + oldest.inputs.capacity() * sizeof(FrameInput);
        segments_.pop_front();
    }
}

uint32_t RewindHistory::Frames() const {
    // The oldest frame one can step back to is the one after the oldest
    // record: a step always runs at least one frame again.
    const size_t span = started_ ? segments_.size() * kKeyInterval + pending_.size() : 0;
    return span > 0 ? static_cast<uint32_t>(span - 1) : 0;
}

size_t RewindHistory::Bytes() const {
    return newest_.Size() + scratch_.capacity() + deltaBytes_ + pending_.capacity() * sizeof(FrameInput);
}

bool RewindHistory::StepBack(bool draw) {
    if (Frames() == 0) return false;
    // The newest record is the frame itself or a later one: go back to the
    // record before, so that the frame is drawn by running it again.
    if (pending_.size() < 2) {
        Segment segment = std::move(segments_.back());
        segments_.pop_back();
        deltaBytes_ -= segment.delta.capacity() + segment.inputs.capacity() * sizeof(FrameInput);
        ApplyDelta(segment.delta);
        segment.inputs.insert(segment.inputs.end(), pending_.begin(), pending_.end());
        pending_.swap(segment.inputs);
    }
    newest_.Restore();
    const size_t runs = pending_.size() - 1;
    for (size_t i = 0; i < runs; ++i) {
        Apply(pending_[i]);
        ws_run_frame(draw && i + 1 == runs);
    }
    pending_.pop_back();
    return true;
}
