// Pacing on a clock the test drives: what a canvas holds once the frame that contains a chosen
// virtual time is shown, the file's rate sequences and the user's steps and finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art/playback.h"
#include "format_recipes.h"

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int32_t cellsDrawn(const art::Canvas& canvas) {
    int32_t n = 0;
    for (int32_t r = 0; r < canvas.rows(); ++r)
        for (int32_t c = 0; c < canvas.columns(); ++c) n += canvas.at(r, c).ch != 0 ? 1 : 0;
    return n;
}

// What the user does, by frame: a step through the rates, End, Esc.
struct UserActs {
    uint64_t stepAt = UINT64_MAX;
    int steps = 0;
    uint64_t finishAt = UINT64_MAX;
    uint64_t stopAt = UINT64_MAX;
};

// Frames of the VGA. Each frame shows what was drawn before it ends, counted into `shown`.
class TestClock final : public art::PlayClock {
  public:
    TestClock(const art::Canvas& canvas, const UserActs& acts) : canvas_(canvas), acts_(acts) {}

    uint64_t frame() override { return frame_; }
    bool waitFrame() override {
        shown.push_back(cellsDrawn(canvas_));
        ++frame_;
        return frame_ < acts_.stopAt;
    }
    // Given once, as the keys' count is taken.
    int rateSteps() override {
        if (frame_ != acts_.stepAt || stepped_) return 0;
        stepped_ = true;
        return acts_.steps;
    }
    bool finishAsked() override { return frame_ >= acts_.finishAt; }

    std::vector<int32_t> shown;  // by frame

  private:
    const art::Canvas& canvas_;
    UserActs acts_;
    uint64_t frame_ = 0;
    bool stepped_ = false;
};

struct Played {
    art::Canvas canvas{80};
    std::vector<int32_t> shown;
};

Played play(const std::string& art, uint32_t rate, const UserActs& acts = {},
            art::RuleSet set = art::RuleSet::Terminal) {
    Played p;
    art::SpanInput input(bytesOf(art));
    const art::ArtFile file = art::open(input, "ART.ANS");
    art::CanvasSink sink(p.canvas);
    TestClock clock(p.canvas, acts);
    art::AnsiState state;
    art::play(file, input, set, sink, state, clock, rate);
    p.shown = std::move(clock.shown);
    return p;
}

// 1.000 s lies in frame 70 (frame 71 starts at 1.01304 s): what it shows is what arrived before
// frame 71, less than a frame's worth past the rate times one second.
struct AtOneSecond {
    uint32_t rate;
    int32_t bytes;
};

class PacedBytes : public testing::TestWithParam<AtOneSecond> {};

TEST_P(PacedBytes, AFrameShowsWhatArrivedBeforeTheNextOne) {
    const Played p = play(std::string(20000, 'x'), GetParam().rate);
    ASSERT_GT(p.shown.size(), 70u);
    EXPECT_EQ(p.shown[70], GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Playback, PacedBytes,
                         testing::Values(AtOneSecond{300, 30}, AtOneSecond{2400, 243},
                                         AtOneSecond{9600, 972}, AtOneSecond{115200, 11670}),
                         [](const auto& rate) { return std::to_string(rate.param.rate); });

TEST(Playback, ARateSequenceChangesTheRateFromTheByteAfterIt) {
    // 100 bytes, then 9600 bps. At 2400 bps the sequence's 7th byte arrives in frame 31, from
    // which 960 bytes a second follow it. Its bytes count on the line; its "r" is not drawn,
    // under the rules that read it as the sequence's end and those that end it at the "*".
    for (const art::RuleSet set : {art::RuleSet::Terminal, art::RuleSet::Viewer}) {
        const Played p =
            play(std::string(100, 'x') + "\x1b[0;6*r" + std::string(4000, 'y'), 2400, {}, set);
        ASSERT_GT(p.shown.size(), 101u);
        EXPECT_EQ(p.shown[30], 100);
        EXPECT_EQ(p.shown[31], 100 + 13);
        EXPECT_EQ(p.shown[31 + 70], 100 + 972);
        for (int32_t r = 0; r < p.canvas.rows(); ++r)
            for (int32_t c = 0; c < p.canvas.columns(); ++c) ASSERT_NE(p.canvas.at(r, c).ch, 'r');
    }
}

TEST(Playback, ARateSequenceWithoutARateEndsThePacingUntilTheNextOne) {
    // The first sequence arrives in frame 4: the rest up to the second comes at once, then
    // 2400 bps from that frame.
    const std::string art = std::string(10, 'x') + "\x1b[0*r" + std::string(500, 'x') +
                            "\x1b[0;4*r" + std::string(3000, 'y');
    const Played p = play(art, 2400);
    ASSERT_GT(p.shown.size(), 74u);
    EXPECT_EQ(p.shown[3], 10);
    EXPECT_EQ(p.shown[4], 510 + 3);
    EXPECT_EQ(p.shown[4 + 70], 510 + 243);
}

TEST(Playback, ARateSequencePastTheTableChangesNothing) {
    const Played p = play(std::string(10, 'x') + "\x1b[0;12*r" + std::string(3000, 'y'), 2400);
    ASSERT_GT(p.shown.size(), 70u);
    EXPECT_EQ(p.shown[70], 243 - 8);
}

TEST(Playback, AStepUpPlaysAtTheNextRateFromItsFrame) {
    // Frame 0's 3 bytes at 2400 bps, then 9600 bps from frame 1.
    const Played p = play(std::string(5000, 'x'), 2400, {.stepAt = 1, .steps = 1});
    ASSERT_GT(p.shown.size(), 71u);
    EXPECT_EQ(p.shown[71], 3 + 972);
    // Steps stop at the slowest and the fastest rate.
    const Played slowest = play(std::string(5000, 'x'), 2400, {.stepAt = 1, .steps = -9});
    ASSERT_GT(slowest.shown.size(), 71u);
    EXPECT_EQ(slowest.shown[71], 3 + 30);
}

TEST(Playback, FinishDrawsTheRestAndAStopEndsTheDrawing) {
    const Played finished = play(std::string(5000, 'x'), 2400, {.finishAt = 10});
    EXPECT_EQ(finished.shown.size(), 10u);
    EXPECT_EQ(cellsDrawn(finished.canvas), 5000);
    // Stopped in frame 9, with what arrived before frame 10.
    const Played stopped = play(std::string(5000, 'x'), 2400, {.stopAt = 10});
    EXPECT_EQ(cellsDrawn(stopped.canvas), 34);
}

TEST(Playback, AnAnsimationIsCharacterArtOfFileTypeTwo) {
    struct Case {
        uint8_t dataType, fileType;
        bool ansimation;
    };
    for (const Case c : {Case{1, 2, true}, Case{1, 1, false}, Case{2, 2, false}}) {
        const std::string art =
            "x" + recipes::sauce(recipes::Sauce{
                      .dataType = c.dataType, .fileType = c.fileType, .fontName = {}});
        art::SpanInput input(bytesOf(art));
        EXPECT_EQ(art::isAnsimation(art::open(input, "ART.ANS").sauce), c.ansimation)
            << int(c.dataType) << "/" << int(c.fileType);
    }
}

}  // namespace
