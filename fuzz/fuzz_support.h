// Shared by the fuzz harnesses and by the tests that replay their inputs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property a harness checks besides what the sanitizers see; a failure
// aborts, which libFuzzer reports as a crash with its input.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// Reads a fuzz input from the front; past its end every read gives zeros,
// so a harness never has to check the size itself.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Word() {
        const uint16_t lo = Byte();
        return uint16_t(lo | Byte() << 8);
    }
    uint32_t Dword() {
        const uint32_t lo = Word();
        return lo | uint32_t(Word()) << 16;
    }
    // Up to n bytes in place; *got says how many.
    const uint8_t* Take(size_t n, size_t* got) {
        const uint8_t* p = data_ + pos_;
        *got = n < Left() ? n : Left();
        pos_ += *got;
        return p;
    }
    const uint8_t* Rest(size_t* got) { return Take(Left(), got); }
    size_t Left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
