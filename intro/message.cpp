#include "message.h"

#include "pc/console.h"

char messagePrefix[2] = {0, 0};
uint8_t prefixColour = 0;
uint8_t messageColour = 0;

namespace {

// The prefix and its blank; the text that follows is in messageColour.
void writePrefix() {
    pc::con::setAttribute(prefixColour);
    pc::con::write(messagePrefix);
    pc::con::write(" ");
    pc::con::setAttribute(messageColour);
}

}  // namespace

void setMessageStyle() {
    messagePrefix[0] = char(254);
    messagePrefix[1] = 0;
    prefixColour = 7;
    messageColour = 9;
}

void writeMessage(std::string_view text) {
    writePrefix();
    pc::con::write(text);
    pc::con::setAttribute(7);
}

void writeMessageLine(std::string_view text) {
    writePrefix();
    pc::con::writeLine(text);
    pc::con::setAttribute(7);
}
