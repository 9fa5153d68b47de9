#include "art/playback.h"

#include <algorithm>

namespace art {

namespace {

constexpr std::array<uint32_t, 12> SequenceRates = {0,    300,   600,   1200,  2400,  4800,
                                                    9600, 19200, 38400, 57600, 76800, 115200};

void setRate(detail::PacedSource& s, uint32_t rate) {
    s.rate = rate;
    s.anchorFrame = s.clock->frame();
    s.anchorBytes = s.handed;
}

// The user's steps through the rates, from the nearest rate at or above the one playing.
void takeSteps(detail::PacedSource& s) {
    if (s.clock->finishAsked()) s.finishing = true;
    const int steps = s.clock->rateSteps();
    if (steps == 0) return;
    int at = int(std::lower_bound(PlayRates.begin(), PlayRates.end(), s.rate) - PlayRates.begin());
    at = std::clamp(at + steps, 1, int(PlayRates.size()) - 1);
    setRate(s, PlayRates[size_t(at)]);
}

}  // namespace

bool sequenceRate(int32_t ps2, uint32_t& bitsPerSecond) {
    if (ps2 < 0 || ps2 >= int32_t(SequenceRates.size())) return false;
    bitsPerSecond = SequenceRates[size_t(ps2)];
    return true;
}

bool isAnsimation(const Sauce& sauce) {
    return sauce.present && sauce.dataType == uint8_t(SauceDataType::Character) &&
           sauce.fileType == uint8_t(SauceCharacterType::AnsiMation);
}

uint64_t bytesDue(uint32_t bitsPerSecond, uint64_t frames) {
    const unsigned __int128 bits =
        static_cast<unsigned __int128>(bitsPerSecond) * frames * FrameNanos;
    return uint64_t(bits / (uint64_t(LineBitsPerByte) * 1000000000u));
}

namespace detail {

bool RateSequenceWatch::take(uint8_t b, uint32_t& rate) {
    switch (state_) {
        case State::Text:
            if (b == 27) state_ = State::Escape;
            return false;
        case State::Escape:
            state_ = b == '[' ? State::Parameters : State::Text;
            parameters_[0] = parameters_[1] = 0;
            index_ = 0;
            secondGiven_ = false;
            return false;
        case State::Parameters:
            if (b >= '0' && b <= '9') {
                if (index_ < 2) {
                    parameters_[index_] = std::min(parameters_[index_] * 10 + (b - '0'), 32767);
                    if (index_ == 1) secondGiven_ = true;
                }
            } else if (b == ';') {
                ++index_;
            } else {
                state_ = b == '*' ? State::Star : (b == 27 ? State::Escape : State::Text);
            }
            return false;
        case State::Star:
            state_ = b == 27 ? State::Escape : State::Text;
            if (b != 'r') return false;
            // Ps1 names a line of a BBS's; a viewer has one. Without Ps2 the pacing ends; a Ps2
            // past the table changes nothing.
            rate = 0;
            if (secondGiven_ && !sequenceRate(parameters_[1], rate)) rate = RateUnchanged;
            return true;
    }
    return false;
}

bool refillPaced(PacedSource& s) {
    // The interpreter took every byte handed out; the file's position is already past them.
    // Frames can pass between two refills (a screen that scrolls waits for its retrace): the
    // user's keys are looked at each time.
    takeSteps(s);
    for (;;) {
        if (s.clock->stopAsked()) return false;
        if (s.file.at == s.fileEnd) {
            if (!refillSource(s.file)) return false;
            s.fileEnd = s.file.end;
        }
        size_t n = size_t(s.fileEnd - s.file.at);
        if (!s.finishing && s.rate != 0) {
            // What arrives before the next frame is on the screen once this one is shown.
            const uint64_t due =
                s.anchorBytes + bytesDue(s.rate, s.clock->frame() - s.anchorFrame + 1);
            if (due <= s.handed) {
                if (!s.clock->waitFrame()) return false;
                takeSteps(s);
                continue;
            }
            n = size_t(std::min<uint64_t>(n, due - s.handed));
        }
        // A rate sequence takes effect from the byte after it. Rules that end a sequence at
        // its "*" would draw the final "r" as text: it is kept from them.
        size_t count = 0;
        uint32_t rate = 0;
        bool ended = false;
        while (count < n && !ended) ended = s.watch.take(s.file.at[count++], rate);
        s.at = s.file.at;
        s.end = s.file.at + count - (ended && s.dropsRateFinal ? 1 : 0);
        s.file.at += count;
        s.handed += count;
        if (ended) {
            if (rate != RateUnchanged) setRate(s, rate);
            if (s.at == s.end) continue;
        }
        return true;
    }
}

}  // namespace detail

}  // namespace art
