// What the readers of art files share: the ANSI rule sets, the standard width, and the test of
// whether a file is text at all.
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

// Whether the first bytes of a file look like something other than text: a picture, an
// archive, a program, or a run of NUL bytes that no text art holds. Gives the reason, or an
// empty string.
std::string binaryReason(std::span<const uint8_t> art);

}  // namespace art
