#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "art/formats.h"
#include "format_parts.h"

namespace art {

namespace {

struct Extension {
    const char* name;
    ArtFormat format;
};

constexpr std::array<Extension, 7> Extensions{{
    {"bin", ArtFormat::Bin},
    {"xb", ArtFormat::XBin},
    {"adf", ArtFormat::ArtWorx},
    {"idf", ArtFormat::IceDraw},
    {"tnd", ArtFormat::Tundra},
    {"pcb", ArtFormat::PcBoard},
    {"avt", ArtFormat::Avatar},
}};

bool formatOfExtension(std::string_view name, ArtFormat& format) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext;
    for (char c : name.substr(dot + 1)) ext += char(std::tolower(static_cast<unsigned char>(c)));
    for (const Extension& e : Extensions) {
        if (ext == e.name) {
            format = e.format;
            return true;
        }
    }
    return false;
}

bool formatOfSauce(const Sauce& sauce, ArtFormat& format) {
    if (!sauce.present) return false;
    switch (SauceDataType(sauce.dataType)) {
        case SauceDataType::BinaryText:
            format = ArtFormat::Bin;
            return true;
        case SauceDataType::XBin:
            format = ArtFormat::XBin;
            return true;
        case SauceDataType::Character:
            switch (SauceCharacterType(sauce.fileType)) {
                case SauceCharacterType::PcBoard:
                    format = ArtFormat::PcBoard;
                    return true;
                case SauceCharacterType::Avatar:
                    format = ArtFormat::Avatar;
                    return true;
                case SauceCharacterType::TundraDraw:
                    format = ArtFormat::Tundra;
                    return true;
                case SauceCharacterType::Ascii:
                case SauceCharacterType::Ansi:
                case SauceCharacterType::AnsiMation:
                    format = ArtFormat::Ansi;
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace

namespace detail {

bool InputCursor::refill() {
    if (at_ >= end_) return false;
    const size_t want = size_t(std::min<uint64_t>(sizeof chunk_, end_ - at_));
    len_ = input_.read(at_, chunk_, want);
    pos_ = 0;
    if (len_ == 0) {
        end_ = at_;  // a read error ends the range
        return false;
    }
    at_ += len_;
    return true;
}

bool readExactly(ByteInput& input, uint64_t at, uint8_t* dst, size_t n) {
    return at <= input.size() && n <= input.size() - at && input.read(at, dst, n) == n;
}

std::string number(uint64_t n) {
    return std::to_string(n);
}

std::string bytes(uint64_t n) {
    return number(n) + (n == 1 ? " byte" : " bytes");
}

std::string pastTheEnd(const char* part, uint64_t count, uint64_t at, uint64_t size) {
    return std::string("the ") + part + " (" + bytes(count) + " at " + number(at) +
           ") runs past the art's " + bytes(size);
}

std::string rowOf(int32_t row, int32_t rows) {
    std::string s = "row " + number(uint64_t(row) + 1);
    if (rows > 0) s += " of " + number(uint64_t(rows));
    return s;
}

}  // namespace detail

size_t SpanInput::read(uint64_t at, uint8_t* dst, size_t n) {
    if (at >= bytes_.size()) return 0;
    const size_t count = size_t(std::min<uint64_t>(n, bytes_.size() - at));
    std::memcpy(dst, bytes_.data() + at, count);
    return count;
}

const char* formatName(ArtFormat format) {
    switch (format) {
        case ArtFormat::Ansi:
            return "ANSI";
        case ArtFormat::Bin:
            return "BIN";
        case ArtFormat::XBin:
            return "XBin";
        case ArtFormat::ArtWorx:
            return "ArtWorx ADF";
        case ArtFormat::IceDraw:
            return "iCE Draw IDF";
        case ArtFormat::Tundra:
            return "TundraDraw";
        case ArtFormat::PcBoard:
            return "PCBoard";
        case ArtFormat::Avatar:
            return "Avatar";
    }
    return "?";
}

ArtFormat chooseFormat(const Sauce& sauce, std::string_view name, ByteInput& file) {
    uint8_t id[9] = {};
    const size_t got = file.read(0, id, sizeof id);
    if (got >= 5 && std::memcmp(id, "XBIN\x1A", 5) == 0) return ArtFormat::XBin;
    if (got >= 9 && std::memcmp(id, "\x18TUNDRA24", 9) == 0) return ArtFormat::Tundra;
    if (got >= 4 && (std::memcmp(id,
                                 "\x04"
                                 "1.4",
                                 4) == 0 ||
                     std::memcmp(id,
                                 "\x04"
                                 "1.3",
                                 4) == 0))
        return ArtFormat::IceDraw;
    ArtFormat format = ArtFormat::Ansi;
    if (formatOfSauce(sauce, format)) return format;
    if (formatOfExtension(name, format)) return format;
    return ArtFormat::Ansi;
}

bool readLayout(ByteInput& file, const Sauce& sauce, ArtFormat format, FormatLayout& layout,
                std::string& error) {
    layout = FormatLayout{};
    layout.format = format;
    bool ok = false;
    switch (format) {
        case ArtFormat::Ansi:
            // Its width is the record's where it gives one; its bytes are the art's.
            layout.columns = std::max(80, sauce.width());
            layout.dataEnd = sauce.artBytes;
            return true;
        case ArtFormat::Bin:
            ok = detail::binLayout(file, sauce, layout, error);
            break;
        case ArtFormat::XBin:
            ok = detail::xbinLayout(file, sauce, layout, error);
            break;
        case ArtFormat::ArtWorx:
            ok = detail::artworxLayout(file, sauce, layout, error);
            break;
        case ArtFormat::IceDraw:
            ok = detail::iceDrawLayout(file, sauce, layout, error);
            break;
        case ArtFormat::Tundra:
            ok = detail::tundraLayout(file, sauce, layout, error);
            break;
        case ArtFormat::PcBoard:
        case ArtFormat::Avatar:
            ok = detail::textLayout(file, sauce, layout, error);
            break;
    }
    if (!ok) error = std::string(formatName(format)) + ": " + error;
    return ok;
}

namespace detail {

std::string decodeCells(ByteInput& file, const FormatLayout& layout, Cells& sink) {
    std::string note;
    switch (layout.format) {
        case ArtFormat::Ansi:
            return {};
        case ArtFormat::Bin:
        case ArtFormat::ArtWorx:
            note = detail::decodePairs(file, layout, sink);
            break;
        case ArtFormat::XBin:
            note = layout.compressed ? detail::decodeXBinRuns(file, layout, sink)
                                     : detail::decodePairs(file, layout, sink);
            break;
        case ArtFormat::IceDraw:
            note = detail::decodeIceDraw(file, layout, sink);
            break;
        case ArtFormat::Tundra:
            note = detail::decodeTundra(file, layout, sink);
            break;
        case ArtFormat::PcBoard:
            note = detail::decodePcBoard(file, layout, sink);
            break;
        case ArtFormat::Avatar:
            note = detail::decodeAvatar(file, layout, sink);
            break;
    }
    if (!note.empty()) note = std::string(formatName(layout.format)) + ": " + note;
    return note;
}

}  // namespace detail

}  // namespace art
