#include "sauce_print.h"

#include <array>

#include "pc/host/cp437.h"
#include "pc/host/printable.h"

namespace exporter {

namespace {

std::string hex2(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", v & 0xFF);
    return text;
}

std::string jsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The meaning of TInfo1 to TInfo4 for a data type and file type; empty where there is none.
std::array<const char*, 4> tInfoMeanings(uint8_t dataType, uint8_t fileType) {
    using art::SauceDataType;
    switch (SauceDataType(dataType)) {
        case SauceDataType::Character:
            if (fileType == uint8_t(art::SauceCharacterType::Rip))
                return {"width in pixels", "height in pixels", "colours", ""};
            if (fileType <= uint8_t(art::SauceCharacterType::Avatar) ||
                fileType == uint8_t(art::SauceCharacterType::TundraDraw))
                return {"width in characters", "lines", "", ""};
            break;
        case SauceDataType::Bitmap:
            return {"width in pixels", "height in pixels", "bits a pixel", ""};
        case SauceDataType::Audio:
            if (fileType >= 16 && fileType <= 19) return {"sample rate", "", "", ""};
            break;
        case SauceDataType::XBin:
            return {"width in characters", "lines", "", ""};
        default:
            break;
    }
    return {"", "", "", ""};
}

std::string letterSpacingName(art::LetterSpacing s) {
    switch (s) {
        case art::LetterSpacing::EightDots:
            return "8 dots";
        case art::LetterSpacing::NineDots:
            return "9 dots";
        case art::LetterSpacing::Unset:
            break;
    }
    return "not given";
}

std::string aspectName(art::AspectHint a) {
    switch (a) {
        case art::AspectHint::Stretch:
            return "stretched as a 4:3 monitor shows it";
        case art::AspectHint::Square:
            return "square pixels";
        case art::AspectHint::Unset:
            break;
    }
    return "not given";
}

// The width the record asks for: the TInfo1 of text art, twice the file type of binary text.
int32_t hintedWidth(const art::Sauce& sauce) {
    if (sauce.dataType == uint8_t(art::SauceDataType::BinaryText)) return 2 * sauce.fileType;
    if (sauce.dataType == uint8_t(art::SauceDataType::XBin)) return sauce.tInfo1;
    return sauce.width();
}

std::string dateShown(const std::string& date) {
    if (date.size() != 8) return sauceText(date);
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

}  // namespace

std::string dataTypeName(uint8_t dataType) {
    static const char* const Names[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                        "BinaryText", "XBin",      "Archive", "Executable"};
    return dataType < std::size(Names) ? Names[dataType] : "";
}

std::string fileTypeName(uint8_t dataType, uint8_t fileType) {
    static const std::vector<std::vector<const char*>> Names = {
        {},
        {"ASCII", "ANSi", "ANSiMation", "RIP script", "PCBoard", "Avatar", "HTML", "Source",
         "TundraDraw"},
        {"GIF", "PCX", "LBM/IFF", "TGA", "FLI", "FLC", "BMP", "GL", "DL", "WPG", "PNG", "JPG",
         "MPG", "AVI"},
        {"DXF", "DWG", "WPG", "3DS"},
        {"MOD",   "669",    "STM",    "S3M",     "MTM",  "FAR", "ULT", "AMF",  "DMF",
         "OKT",   "ROL",    "CMF",    "MID",     "SADT", "VOC", "WAV", "SMP8", "SMP8S",
         "SMP16", "SMP16S", "PATCH8", "PATCH16", "XM",   "HSC", "IT"},
        {},
        {},
        {"ZIP", "ARJ", "LZH", "ARC", "TAR", "ZOO", "RAR", "UC2", "PAK", "SQZ"},
        {},
    };
    if (dataType == uint8_t(art::SauceDataType::BinaryText))
        return "width " + std::to_string(2 * fileType) + " characters";
    if (dataType >= Names.size() || fileType >= Names[dataType].size()) return "";
    return Names[dataType][fileType];
}

std::string sauceText(const std::string& cp437) {
    std::string out;
    for (unsigned char c : cp437) pc::appendCp437(out, c);
    return out;
}

std::string sauceAsText(const std::string& label, const art::Sauce& s) {
    std::string out = pc::printable(label) + "\n";
    if (!s.present) return out + "  no SAUCE record\n";
    auto field = [&out](const char* name, const std::string& value) {
        out += "  ";
        out += name;
        out += std::string(12 - std::string(name).size(), ' ');
        out += value + "\n";
    };
    auto withName = [](unsigned value, const std::string& name) {
        return std::to_string(value) + (name.empty() ? "" : " (" + name + ")");
    };
    field("Version:", sauceText(s.version));
    field("Title:", sauceText(s.title));
    field("Author:", sauceText(s.author));
    field("Group:", sauceText(s.group));
    field("Date:", dateShown(s.date));
    field("File size:", std::to_string(s.fileSize) +
                            " (the art itself: " + std::to_string(s.artBytes) + " bytes)");
    field("Data type:", withName(s.dataType, dataTypeName(s.dataType)));
    field("File type:", withName(s.fileType, fileTypeName(s.dataType, s.fileType)));
    const auto meanings = tInfoMeanings(s.dataType, s.fileType);
    const uint16_t tInfo[] = {s.tInfo1, s.tInfo2, s.tInfo3, s.tInfo4};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "TInfo" + std::to_string(i + 1) + ":";
        field(name.c_str(), withName(tInfo[i], meanings[size_t(i)]));
    }
    field("Comments:", std::to_string(s.comments) + " lines");
    field("Flags:", hex2(s.flags));
    field("TInfoS:", sauceText(s.fontName));
    for (size_t i = 0; i < s.commentLines.size(); ++i)
        out += "  | " + sauceText(s.commentLines[i]) + "\n";
    out += "  Drawn with:\n";
    const int32_t width = hintedWidth(s);
    if (width > 0) field("  Width:", std::to_string(width) + " columns");
    field("  Colours:", s.iceColours() ? "bright backgrounds (iCE colours)" : "blinking");
    if (s.hasDrawingHints()) {
        field("  Spacing:", letterSpacingName(s.letterSpacing()));
        field("  Aspect:", aspectName(s.aspect()));
        field("  Font:", s.fontName.empty() ? "not given (IBM VGA)" : sauceText(s.fontName));
    }
    return out;
}

std::string sauceAsJson(const std::string& label, const art::Sauce& s) {
    std::string out = "{\"file\": " + jsonString(label) + ", \"sauce\": ";
    if (!s.present) return out + "null}";
    out += "{";
    auto field = [&out](const char* name, const std::string& json) {
        out += "\n    ";
        out += jsonString(name) + ": " + json + ",";
    };
    auto number = [](long v) { return std::to_string(v); };
    field("version", jsonString(sauceText(s.version)));
    field("title", jsonString(sauceText(s.title)));
    field("author", jsonString(sauceText(s.author)));
    field("group", jsonString(sauceText(s.group)));
    field("date", jsonString(sauceText(s.date)));
    field("fileSize", number(s.fileSize));
    field("artBytes", number(long(s.artBytes)));
    field("dataType", number(s.dataType));
    field("dataTypeName", jsonString(dataTypeName(s.dataType)));
    field("fileType", number(s.fileType));
    field("fileTypeName", jsonString(fileTypeName(s.dataType, s.fileType)));
    field("tInfo1", number(s.tInfo1));
    field("tInfo2", number(s.tInfo2));
    field("tInfo3", number(s.tInfo3));
    field("tInfo4", number(s.tInfo4));
    field("comments", number(s.comments));
    field("flags", number(s.flags));
    field("tInfoS", jsonString(sauceText(s.fontName)));
    std::string lines = "[";
    for (size_t i = 0; i < s.commentLines.size(); ++i)
        lines += (i ? ", " : "") + jsonString(sauceText(s.commentLines[i]));
    field("commentLines", lines + "]");
    std::string hints = "{\"width\": " + number(hintedWidth(s)) +
                        ", \"iceColours\": " + (s.iceColours() ? "true" : "false");
    if (s.hasDrawingHints()) {
        const art::LetterSpacing spacing = s.letterSpacing();
        hints += ", \"dots\": " + std::string(spacing == art::LetterSpacing::EightDots  ? "8"
                                              : spacing == art::LetterSpacing::NineDots ? "9"
                                                                                        : "null");
        const art::AspectHint aspect = s.aspect();
        hints += ", \"aspect\": " + std::string(aspect == art::AspectHint::Stretch  ? "\"stretch\""
                                                : aspect == art::AspectHint::Square ? "\"square\""
                                                                                    : "null");
        hints += ", \"font\": " +
                 (s.fontName.empty() ? std::string("null") : jsonString(sauceText(s.fontName)));
    }
    out += "\n    \"drawing\": " + hints + "}";
    return out + "\n  }}";
}

bool printSauce(const std::vector<Job>& jobs, bool json, std::FILE* out, std::FILE* messages) {
    bool allRead = true;
    if (json) std::fputs("[", out);
    bool first = true;
    for (const Job& job : jobs) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!job.source->read(bytes, error)) {
            std::fprintf(messages, "ombrel-export: %s: %s\n", pc::printable(job.label).c_str(),
                         error.c_str());
            allRead = false;
            continue;
        }
        const art::Sauce sauce = art::readSauce(bytes);
        if (json) {
            std::fprintf(out, "%s\n  %s", first ? "" : ",", sauceAsJson(job.label, sauce).c_str());
        } else {
            std::fprintf(out, "%s%s", first ? "" : "\n", sauceAsText(job.label, sauce).c_str());
        }
        first = false;
    }
    if (json) std::fputs("\n]\n", out);
    return allRead;
}

}  // namespace exporter
