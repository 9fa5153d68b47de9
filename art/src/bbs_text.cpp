// The display files of two BBS programs: text with colour codes of their own. PCBoard sets the
// attribute with @X and two hex digits and clears the screen with @CLS@; Avatar (AVT/0 and
// its extensions) introduces commands with ^V and repeats a character with ^Y. Both go on as a
// terminal does: CR returns to column 0, LF starts the next row, a row wraps at the width, and
// Ctrl-Z ends the file.
#include <algorithm>

#include "format_parts.h"

namespace art::detail {

namespace {

constexpr uint8_t Cr = 13;
constexpr uint8_t Lf = 10;
constexpr uint8_t CtrlZ = 26;
constexpr int32_t RowCeiling = 1 << 30;

// Bytes with a few of look-ahead.
class PeekCursor {
  public:
    PeekCursor(ByteInput& input, uint64_t at, uint64_t end) : in_(input, at, end) {}

    int next() {
        if (held_ == 0) return in_.next();
        const int b = ahead_[0];
        for (int i = 1; i < held_; ++i) ahead_[i - 1] = ahead_[i];
        --held_;
        return b;
    }
    // The byte k places on (0: the next one), or -1 past the end.
    int peek(int k) {
        while (held_ <= k) ahead_[held_++] = in_.next();
        return ahead_[k];
    }
    void skip(int n) {
        for (int i = 0; i < n; ++i) next();
    }
    uint64_t offset() const { return in_.offset() - uint64_t(held_); }

  private:
    InputCursor in_;
    int ahead_[4] = {};
    int held_ = 0;
};

// Where the next character goes, and in which attribute.
struct TextCursor {
    Cells& sink;
    int32_t columns;
    uint8_t attr;
    int32_t row = 0;
    int32_t column = 0;

    // Nothing once the sink is full, however many characters a repeat asks for.
    void put(uint8_t ch) {
        if (sink.full()) return;
        sink.put(row, column, Cell{ch, attr});
        if (++column == columns) lineFeed();
    }
    void lineFeed() {
        column = 0;
        if (row < RowCeiling) ++row;
    }
    void clear() {
        sink.clear();
        row = column = 0;
    }
};

int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Carries out the bytes both formats treat alike; false for any other byte.
bool terminalByte(TextCursor& out, int b) {
    if (b == Cr) {
        out.column = 0;
        return true;
    }
    if (b == Lf) {
        out.lineFeed();
        return true;
    }
    return false;
}

std::string pastEnd(const char* what, uint64_t at) {
    return std::string("the ") + what + " at byte " + number(at) + " runs past the end of the data";
}

}  // namespace

bool textLayout(ByteInput&, const Sauce& sauce, FormatLayout& layout, std::string& error) {
    layout.columns = 80;
    const bool ownType = sauce.present && sauce.dataType == uint8_t(SauceDataType::Character) &&
                         (sauce.fileType == uint8_t(SauceCharacterType::PcBoard) ||
                          sauce.fileType == uint8_t(SauceCharacterType::Avatar));
    if (ownType && sauce.tInfo1 != 0) layout.columns = sauce.tInfo1;
    layout.dataAt = 0;
    layout.dataEnd = sauce.artBytes;
    if (layout.dataEnd == 0) {
        error = "no text";
        return false;
    }
    return true;
}

std::string decodePcBoard(ByteInput& file, const FormatLayout& layout, Cells& sink) {
    PeekCursor in(file, layout.dataAt, layout.dataEnd);
    TextCursor out{sink, layout.columns, 0x07};
    for (;;) {
        if (sink.full()) return {};
        const int b = in.next();
        if (b < 0 || b == CtrlZ) return {};
        if (terminalByte(out, b)) continue;
        if (b == '@') {
            const int code = in.peek(0);
            if (code == 'X' || code == 'x') {
                const int bg = hexDigit(in.peek(1)), fg = hexDigit(in.peek(2));
                if (bg >= 0 && fg >= 0) {
                    out.attr = uint8_t(bg << 4 | fg);
                    in.skip(3);
                    continue;
                }
            } else if (code == 'C' && in.peek(1) == 'L' && in.peek(2) == 'S' && in.peek(3) == '@') {
                out.clear();
                in.skip(4);
                continue;
            }
        }
        out.put(uint8_t(b));
    }
}

std::string decodeAvatar(ByteInput& file, const FormatLayout& layout, Cells& sink) {
    constexpr uint8_t ClearScreen = 12, Repeat = 25, Command = 22;
    PeekCursor in(file, layout.dataAt, layout.dataEnd);
    TextCursor out{sink, layout.columns, 0x07};
    // Arguments of a command, or false with `note` set when the data ends first.
    auto arguments = [&](int* args, int n, const char* what, uint64_t at, std::string& note) {
        for (int i = 0; i < n; ++i) {
            args[i] = in.next();
            if (args[i] < 0) {
                note = pastEnd(what, at);
                return false;
            }
        }
        return true;
    };
    // A rectangle from the cursor of `lines` rows and `width` columns in one character.
    auto fill = [&](uint8_t ch, int lines, int width) {
        for (int r = 0; r < lines && !sink.full(); ++r)
            for (int c = 0; c < width && out.column + c < out.columns && !sink.full(); ++c)
                sink.put(out.row + r, out.column + c, Cell{ch, out.attr});
    };
    std::string note;
    for (;;) {
        if (sink.full()) return {};
        const uint64_t at = in.offset();
        const int b = in.next();
        if (b < 0 || b == CtrlZ) return {};
        if (terminalByte(out, b)) continue;
        if (b == ClearScreen) {
            out.clear();
            out.attr = 0x03;
            continue;
        }
        int args[5];
        if (b == Repeat) {
            if (!arguments(args, 2, "repeat", at, note)) return note;
            for (int i = 0; i < args[1]; ++i) out.put(uint8_t(args[0]));
            continue;
        }
        if (b != Command) {
            out.put(uint8_t(b));
            continue;
        }
        const int command = in.next();
        if (command < 0) return pastEnd("command", at);
        switch (command) {
            case 1:  // the attribute, without its blink bit
                if (!arguments(args, 1, "colour command", at, note)) return note;
                out.attr = uint8_t(args[0] & 0x7F);
                break;
            case 2:  // blink on
                out.attr = uint8_t(out.attr | 0x80);
                break;
            case 3:
                if (out.row > 0) --out.row;
                break;
            case 4:
                if (out.row < RowCeiling) ++out.row;
                break;
            case 5:
                if (out.column > 0) --out.column;
                break;
            case 6:
                if (out.column < out.columns - 1) ++out.column;
                break;
            case 7:  // clear to the end of the row
                sink.eraseLine(out.row, out.column, Cell{' ', out.attr});
                break;
            case 8:  // row and column, counted from 1
                if (!arguments(args, 2, "position", at, note)) return note;
                out.row = args[0] > 0 ? args[0] - 1 : 0;
                out.column = std::min(args[1] > 0 ? args[1] - 1 : 0, out.columns - 1);
                break;
            case 9:   // insert mode: characters are drawn over the row as they come
            case 14:  // delete a character: no more than the text view keeps
                break;
            case 10:  // scroll an area: left as it is
            case 11:
                if (!arguments(args, 5, "scroll command", at, note)) return note;
                break;
            case 12:  // clear an area: attribute, lines, columns
                if (!arguments(args, 3, "area command", at, note)) return note;
                out.attr = uint8_t(args[0] & 0x7F);
                fill(' ', args[1], args[2]);
                break;
            case 13:  // fill an area: attribute, character, lines, columns
                if (!arguments(args, 4, "area command", at, note)) return note;
                out.attr = uint8_t(args[0] & 0x7F);
                fill(uint8_t(args[1]), args[2], args[3]);
                break;
            case 25: {  // a pattern repeated: its length, its characters, the count
                if (!arguments(args, 1, "pattern", at, note)) return note;
                uint8_t pattern[256];
                const int length = args[0];
                for (int i = 0; i < length; ++i) {
                    const int c = in.next();
                    if (c < 0) return pastEnd("pattern", at);
                    pattern[i] = uint8_t(c);
                }
                if (!arguments(args, 1, "pattern", at, note)) return note;
                for (int k = 0; k < args[0] && !sink.full(); ++k)
                    for (int i = 0; i < length; ++i) out.put(pattern[i]);
                break;
            }
            default:
                return "an unknown command ^V " + number(uint64_t(command)) + " at byte " +
                       number(at);
        }
    }
}

}  // namespace art::detail
