// The intro's text messages: a prefix character and a blank in one colour, the text in another.
// The start-up checks, the multitasker report and the end write through these.
#pragma once

#include <cstdint>
#include <string_view>

extern char messagePrefix[2];  // one character, code 254
extern uint8_t prefixColour;   // 7: light grey on black
extern uint8_t messageColour;  // 9: light blue on black

void setMessageStyle();
// The prefix and a blank in prefixColour, then the text in messageColour; the attribute is 7
// afterwards.
void writeMessage(std::string_view text);
void writeMessageLine(std::string_view text);
