// What the front ends read off the machine beside the frames: the text a program leaves on the
// screen when it ends, and the title that names the file it is showing.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The text rows up to the cursor, without trailing blanks, as UTF-8 lines: what stays on a
// DOS screen when the program ends. Empty outside the text modes.
std::string lastTextLines();

// The window or terminal title: the program's name and the file it has open for reading, by
// its host name (a DOS alias such as ZO-THE~1.ANS says little). Files held open only for a
// moment (the browser reading each file's SAUCE record) do not show.
class TitleWatch {
  public:
    explicit TitleWatch(std::string program) : program_(std::move(program)), title_(program_) {}
    // Called once a frame; true when the title has changed (the new one in `title`).
    bool update(std::string& title);

    // Frames a file must stay open to be named.
    static constexpr int SteadyFrames = 10;

  private:
    std::string program_;
    std::string title_;
    std::string candidate_;
    int steady_ = 0;
    uint64_t openCount_ = ~uint64_t(0);
};

// Text safe to put in a title: control bytes and broken UTF-8 become '?'.
std::string printableTitle(const std::string& text);

}  // namespace pc
