#include "escape_pack.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

uint8_t pickEscape(std::span<const uint8_t> data) {
    std::array<bool, 256> seen{};
    for (uint8_t b : data) seen[b] = true;
    for (int v = 0; v < 256; ++v)
        if (!seen[size_t(v)]) return uint8_t(v);
    throw PackError("every byte value occurs: no escape byte is free");
}

namespace {

constexpr size_t MaxCount = 255;

// The length of the run of equal bytes that starts at i, capped at one count byte.
std::vector<size_t> runLengths(std::span<const uint8_t> data) {
    std::vector<size_t> runs(data.size() + 1, 0);
    for (size_t i = data.size(); i-- > 0;) {
        bool same = i + 1 < data.size() && data[i + 1] == data[i];
        runs[i] = same ? std::min(runs[i + 1] + 1, MaxCount) : 1;
    }
    return runs;
}

}  // namespace

std::vector<uint8_t> packEscapeRuns(std::span<const uint8_t> data) {
    if (data.size() > 0xFFFF) throw PackError("a block holds at most 65535 bytes");
    const size_t length = data.size();
    const size_t produced = length == 0 ? 0 : length - 1;
    std::span<const uint8_t> body = data.first(produced);
    const uint8_t escape = pickEscape(body);
    const std::vector<size_t> runs = runLengths(body);

    // Shortest stream from position i to the end, starting in literal (0) or run (1) mode.
    // Ending needs no switch. Ties go to runs.
    std::vector<std::array<size_t, 2>> cost(produced + 1, {0, 0});
    std::vector<std::array<bool, 2>> switchFirst(produced + 1, {false, false});
    for (size_t i = produced; i-- > 0;) {
        size_t stayLiteral = 1 + cost[i + 1][0];
        size_t stayRun = 2 + cost[i + runs[i]][1];
        cost[i][0] = std::min(stayLiteral, 1 + stayRun);
        switchFirst[i][0] = 1 + stayRun <= stayLiteral;
        cost[i][1] = std::min(stayRun, 1 + stayLiteral);
        switchFirst[i][1] = 1 + stayLiteral < stayRun;
    }

    std::vector<uint8_t> stream;
    // Where the last element begins in the stream, to check the decoder's read limit.
    size_t lastElementStart = 0;
    int mode = 0;
    for (size_t i = 0; i < produced;) {
        if (switchFirst[i][size_t(mode)]) {
            stream.push_back(escape);
            mode = 1 - mode;
        }
        lastElementStart = stream.size();
        if (mode == 0) {
            stream.push_back(body[i]);
            i += 1;
        } else {
            stream.push_back(body[i]);
            stream.push_back(uint8_t(runs[i]));
            i += runs[i];
        }
    }
    if (stream.size() > 0xFFFF) throw PackError("the stream does not fit its 16-bit length");
    // The decoder goes on only while fewer than length - 1 stream bytes are read; every
    // element before the last must leave it below that.
    if (produced > 0 && lastElementStart >= produced)
        throw PackError("the stream is longer than its output: the decoder would stop early, " +
                        std::to_string(stream.size()) + " stream bytes for " +
                        std::to_string(produced) + " output bytes");

    std::vector<uint8_t> block;
    block.reserve(stream.size() + 4);
    block.push_back(3);
    block.push_back(uint8_t(stream.size() & 0xFF));
    block.push_back(uint8_t(stream.size() >> 8));
    block.push_back(escape);
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}
