// Runs one fuzz harness on every file of its seed corpus and of its saved
// findings. The harness checks its own properties and aborts on a failure;
// in the sanitizer build the sanitizers watch every access as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsIn(const char* dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const fs::path& file) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read";
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
}

TEST(FuzzReplay, SeedCorpus) {
    const std::vector<fs::path> files = InputsIn(FUZZ_CORPUS_DIR);
    ASSERT_FALSE(files.empty()) << "no seeds in " << FUZZ_CORPUS_DIR;
    for (const fs::path& f : files) Replay(f);
}

TEST(FuzzReplay, SavedFindings) {
    const std::vector<fs::path> files = InputsIn(FUZZ_REGRESSION_DIR);
    if (files.empty()) GTEST_SKIP() << "no saved findings for this harness";
    for (const fs::path& f : files) Replay(f);
}

}  // namespace
