// cartridges/sound.ws played headless with --wav: each case's frequency,
// sides, noise and silence measured from the capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 24000.0;
// The cartridge's cases last 64 frames of 318 samples from its first
// vertical blank, which ends the 144-line first frame.
constexpr size_t kFrameSamples = 318;
constexpr size_t kFirstCase = 288;
constexpr size_t kCaseFrames = 64;

struct Capture {
    std::vector<double> left, right;
    std::string error;
};

uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Runs the program on the sound cartridge; `extra` adds options.
Capture Record(const std::string& extra) {
    Capture c;
    char pattern[] = "/tmp/zeb_sound_XXXXXX";
    if (!mkdtemp(pattern)) {
        c.error = "no temporary directory";
        return c;
    }
    const fs::path dir = pattern;
    const fs::path wav = dir / "out.wav";
    const std::string command = std::string(ZEBWIN_PATH) + " --headless --fps 24 --frames 230 --log " +
                                (dir / "zebwin.log").string() + " " + extra + " --wav " +
                                wav.string() + " " + ZEB_CARTRIDGE_DIR + "/sound.ws > " + (dir / "log").string() +
                                " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(wav, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    fs::remove_all(dir);
    if (status != 0) c.error = "exit status " + std::to_string(status);
    else if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || U32(b, 24) != 24000 || U32(b, 40) != b.size() - 44)
        c.error = "not the WAV file expected";
    for (size_t at = 44; at + 4 <= b.size(); at += 4) {
        c.left.push_back(int16_t(uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8)));
        c.right.push_back(int16_t(uint16_t(uint8_t(b[at + 2]) | uint8_t(b[at + 3]) << 8)));
    }
    return c;
}

// Frames [from, to) of a case, with its mean taken off.
std::vector<double> Span(const std::vector<double>& s, int caseIndex, size_t from, size_t to) {
    const size_t start = kFirstCase + size_t(caseIndex) * kCaseFrames * kFrameSamples;
    std::vector<double> out;
    for (size_t i = start + from * kFrameSamples; i < start + to * kFrameSamples && i < s.size(); ++i)
        out.push_back(s[i]);
    double mean = 0;
    for (double v : out) mean += v;
    if (!out.empty()) mean /= double(out.size());
    for (double& v : out) v -= mean;
    return out;
}

double Rms(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

// Rising zero crossings placed between samples; the rate between the first
// and last one.
double Frequency(const std::vector<double>& x) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = double(i - 1) + -x[i - 1] / (x[i] - x[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    return count < 3 ? 0 : double(count - 1) / (last - first) * kRate;
}

// Normalised autocorrelation at one lag.
double Correlation(const std::vector<double>& x, size_t lag) {
    double xy = 0, xx = 0;
    for (size_t i = 0; i + lag < x.size(); ++i) {
        xy += x[i] * x[i + lag];
        xx += x[i] * x[i];
    }
    return xx == 0 ? 0 : xy / xx;
}

// A settled silence: small, and no sample-to-sample movement a listener
// could hear (what is left of the DC blocker's decay is allowed).
void ExpectSilent(const std::vector<double>& raw, const std::string& what) {
    double peak = 0, step = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        peak = std::max(peak, std::fabs(raw[i]));
        if (i) step = std::max(step, std::fabs(raw[i] - raw[i - 1]));
    }
    EXPECT_LT(peak, 64) << what;
    EXPECT_LE(step, 2) << what;
}

std::vector<double> Raw(const std::vector<double>& s, int caseIndex, size_t from, size_t to) {
    const size_t start = kFirstCase + size_t(caseIndex) * kCaseFrames * kFrameSamples;
    return std::vector<double>(s.begin() + long(std::min(s.size(), start + from * kFrameSamples)),
                               s.begin() + long(std::min(s.size(), start + to * kFrameSamples)));
}

class SoundCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        headphones = new Capture(Record(""));
        speaker = new Capture(Record("--speaker"));
    }
    static void TearDownTestSuite() {
        delete headphones;
        delete speaker;
    }
    static Capture* headphones;
    static Capture* speaker;
};
Capture* SoundCapture::headphones = nullptr;
Capture* SoundCapture::speaker = nullptr;

struct Tone {
    int caseIndex;
    const char* what;
    double hz;
    bool left, right;
};

// 96,000 / (2048 - f) Hz; voice: the processor's 16-line square wave.
const Tone kTones[] = {
    {1, "channel 1, f 0x700", 375.0, true, true},  {2, "channel 2, f 0x780", 750.0, true, false},
    {3, "channel 3, f 0x600", 187.5, false, true}, {4, "channel 4, f 0x740", 500.0, true, true},
    {8, "channel 2 voice", 750.0, true, false},
};

TEST_F(SoundCapture, TonesHaveTheirPitchOnTheirSides) {
    ASSERT_EQ(headphones->error, "");
    for (const Tone& t : kTones) {
        SCOPED_TRACE(t.what);
        const std::vector<double> l = Span(headphones->left, t.caseIndex, 24, 60);
        const std::vector<double> r = Span(headphones->right, t.caseIndex, 24, 60);
        const double on = std::max(Rms(l), Rms(r));
        EXPECT_GT(on, 1000);
        for (const auto& [side, heard] : {std::make_pair(&l, t.left), std::make_pair(&r, t.right)}) {
            if (heard) {
                EXPECT_NEAR(Frequency(*side), t.hz, t.hz * 0.01);
            } else {
                // What is left is the DC blocker settling after the case before.
                EXPECT_LT(Rms(*side), on * 0.01);
            }
        }
        if (t.left && t.right) {
            EXPECT_NEAR(Rms(l), Rms(r), on * 0.01);
        }
    }
}

// f starts at 0x400 and gains 1 every 64 samples: the pitch over a span is
// the mean of 96,000 / (2048 - f) across it.
TEST_F(SoundCapture, SweepRaisesChannel3AsItsStepsSay) {
    ASSERT_EQ(headphones->error, "");
    double previous = 0;
    for (size_t from : {8, 24, 40}) {
        const size_t to = from + 16;
        double expected = 0;
        for (size_t s = from * kFrameSamples; s < to * kFrameSamples; ++s) expected += 96000.0 / (2048.0 - (1024 + s / 64));
        expected /= double((to - from) * kFrameSamples);
        const double measured = Frequency(Span(headphones->left, 5, from, to));
        EXPECT_NEAR(measured, expected, expected * 0.02) << "frames " << from << "-" << to;
        EXPECT_GT(measured, previous);
        previous = measured;
    }
}

// At f 0x700 the register steps every 256 cycles. Mode 0's 32,767 steps
// repeat neither at the tone's 64 samples nor soon after; mode 7's 28
// steps repeat every 56 samples.
TEST_F(SoundCapture, NoiseModesRepeatOnlyAtTheirSequenceLength) {
    ASSERT_EQ(headphones->error, "");
    const std::vector<double> long_noise = Span(headphones->left, 6, 24, 60);
    const std::vector<double> short_noise = Span(headphones->left, 7, 24, 60);
    EXPECT_GT(Rms(long_noise), 1000);
    EXPECT_GT(Rms(short_noise), 1000);
    EXPECT_LT(std::fabs(Correlation(long_noise, 64)), 0.2);
    EXPECT_LT(std::fabs(Correlation(long_noise, 56)), 0.2);
    EXPECT_GT(Correlation(short_noise, 56), 0.95);
    EXPECT_LT(Correlation(short_noise, 64), 0.5);
}

TEST_F(SoundCapture, SilenceAndOutputsOffAreSilent) {
    ASSERT_EQ(headphones->error, "");
    ASSERT_EQ(speaker->error, "");
    for (const Capture* c : {headphones, speaker}) {
        ExpectSilent(Raw(c->left, 0, 8, 60), "before any channel plays");
        ExpectSilent(Raw(c->right, 0, 8, 60), "before any channel plays");
        ExpectSilent(Raw(c->left, 9, 40, 60), "channel 1 with every output off");
        ExpectSilent(Raw(c->right, 9, 40, 60), "channel 1 with every output off");
    }
}

// The speaker is mono: a one-sided channel comes out of both sides alike.
TEST_F(SoundCapture, SpeakerMixIsMono) {
    ASSERT_EQ(speaker->error, "");
    for (int caseIndex : {1, 2, 3}) {
        const std::vector<double> l = Span(speaker->left, caseIndex, 24, 60);
        const std::vector<double> r = Span(speaker->right, caseIndex, 24, 60);
        EXPECT_GT(Rms(l), 1000) << caseIndex;
        EXPECT_EQ(l, r) << caseIndex;
    }
    EXPECT_NEAR(Frequency(Span(speaker->left, 1, 24, 60)), 375.0, 3.75);
}

// Ctrl+C or a kill ends a headless capture as closing the window does:
// the WAV file is finished, with its sizes, and the program exits 0.
TEST(SoundCaptureStop, ASignalFinishesTheWavFile) {
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        char pattern[] = "/tmp/zeb_stop_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path dir = pattern;
        const fs::path wav = dir / "out.wav";
        // The program is the shell's own child, so the signal reaches it; one
        // that ignored it would be killed after 10 s and fail the check.
        const std::string script = std::string("cd ") + dir.string() + " && { " + ZEBWIN_PATH +
                                   " --headless --log zebwin.log --wav " +
                                   wav.string() + " " + ZEB_CARTRIDGE_DIR + "/sound.ws > log 2>&1 & p=$!; " +
                                   "for i in $(seq 200); do [ -s out.wav.part ] && break; sleep 0.05; done; " +
                                   "kill -" + signal + " $p; " +
                                   "for i in $(seq 200); do kill -0 $p 2>/dev/null || break; sleep 0.05; done; " +
                                   "kill -9 $p 2>/dev/null; wait $p; echo $? > status; }";
        ASSERT_EQ(std::system(("bash -c '" + script + "'").c_str()), 0);
        int status = -1;
        std::ifstream(dir / "status") >> status;
        const bool partLeft = fs::exists(wav.string() + ".part");
        std::ifstream in(wav, std::ios::binary);
        const std::string b((std::istreambuf_iterator<char>(in)), {});
        fs::remove_all(dir);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(partLeft);
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.compare(0, 4, "RIFF"), 0);
        EXPECT_EQ(U32(b, 4), b.size() - 8);
        EXPECT_EQ(U32(b, 40), b.size() - 44);
    }
}

}  // namespace
