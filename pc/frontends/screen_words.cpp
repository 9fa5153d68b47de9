// The closing text and the title of the front ends.
#include "screen_words.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "pc/host/cp437.h"
#include "pc/host/open_files.h"
#include "pc/host/screen.h"

namespace pc {

std::string lastTextLines() {
    if (!screen::isTextMode()) return {};
    const int rows = std::clamp(screen::cursorRow() + 1, 0, std::max(screen::textRows(), 0));
    auto blank = [](uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; };
    std::vector<std::string> lines;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        int end = 80;
        while (end > 0 && blank(screen::cell(r, end - 1).ch)) --end;
        for (int c = 0; c < end; ++c) appendCp437(line, screen::cell(r, c).ch);
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

bool TitleWatch::update(std::string& title) {
    const uint64_t count = openFilesChangeCount();
    if (count != openCount_) {
        openCount_ = count;
        std::string name;
        for (const OpenFile& f : openFiles()) {
            if (!f.writing) name = std::filesystem::path(f.hostPath).filename().string();
        }
        const std::string next = name.empty() ? program_ : program_ + " - " + printableTitle(name);
        if (next != candidate_) steady_ = 0;
        candidate_ = next;
    }
    if (candidate_ == title_ || ++steady_ < SteadyFrames) return false;
    title_ = candidate_;
    title = title_;
    return true;
}

std::string printableTitle(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        bool ok =
            len > 0 && i + len <= text.size() && !(c < 0x20 || c == 0x7F) && c != 0xC0 && c != 0xC1;
        for (size_t k = 1; ok && k < len; ++k) ok = (uint8_t(text[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

}  // namespace pc
