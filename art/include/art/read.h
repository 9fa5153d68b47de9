// Art files into a canvas of cells: the readers of the formats and what they share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "art/ansi.h"
#include "art/canvas.h"
#include "art/sauce.h"

namespace art {

// The two named rule sets of the ANSI interpreter.
enum class RuleSet : uint8_t { Terminal, Viewer };

constexpr AnsiRules rulesOf(RuleSet set) {
    return set == RuleSet::Viewer ? ViewerRules : TerminalRules;
}

// The standard width of text art, and of the viewer's screen.
constexpr int32_t StandardColumns = 80;

// The canvas width to draw a file in: `columns` when given (above 0); else 80, or the SAUCE
// width when the terminal rules draw and the record asks for more.
int32_t drawingColumns(const Sauce& sauce, RuleSet set, int32_t columns);

// The width of the picture once drawn: the canvas width when it was asked for or when the art
// really reaches past column 80, else 80 (a SAUCE width the art does not use adds no padding).
int32_t pictureColumns(const Canvas& canvas, int32_t columns);

// ANSI text (and plain text: ASCII, NFO, DOC, DIZ) through the interpreter into `canvas`.
void readAnsi(std::span<const uint8_t> file, const Sauce& sauce, RuleSet set, Canvas& canvas);

// Whether the bytes look like something other than text: a picture, an archive, a program,
// or a run of NUL bytes that no text art holds. Gives the reason, or an empty string.
std::string binaryReason(std::span<const uint8_t> art);

}  // namespace art
