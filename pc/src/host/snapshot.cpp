// Snapshots: NAME.png through the tree's PNG writer, and the NAME.txt dump.
#include "pc/host/snapshot.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "machine.h"
#include "pc/host/cp437.h"
#include "png/writer.h"

namespace pc {

using detail::Machine;
using detail::machine;
using detail::VgaState;

namespace {

// Writes `data` to `path` through a temporary file in the same folder, so that a failure
// leaves no half-written file behind.
bool writeFileAtomically(const std::string& path, const std::string& data, std::string& error) {
    const std::string temp = path + ".part";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (f) f.write(data.data(), std::streamsize(data.size()));
        f.flush();
        if (!f) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// The colours of an image in the order they first come, and each pixel's index among them;
// false when there are more than 256. The scanout's pictures have at most 256 (16 in text),
// so their PNG is indexed, a fraction of the bytes to compress.
bool paletteOf(const Image& image, std::vector<png::Rgb>& palette, std::vector<uint8_t>& indexes) {
    // Open addressing over four times the most colours a palette holds: a pixel's colour is
    // nearly always found at its first slot, so the loop seldom takes a branch it did not
    // expect. Kept in locals, which the byte stores cannot be taken to change.
    constexpr size_t Slots = 1024;
    constexpr uint32_t Empty = 0xFFFFFFFF;
    std::array<uint32_t, Slots> colours;
    std::array<uint8_t, Slots> numbers{};
    colours.fill(Empty);
    palette.clear();
    indexes.resize(image.pixels.size());
    const uint32_t* pixels = image.pixels.data();
    uint8_t* out = indexes.data();
    const size_t count = image.pixels.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = pixels[i] & 0xFFFFFF;
        size_t slot = (c * 0x9E3779B1u) >> 22;
        while (colours[slot] != c) {
            if (colours[slot] == Empty) {
                if (palette.size() == 256) return false;
                colours[slot] = c;
                numbers[slot] = uint8_t(palette.size());
                palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
                break;
            }
            slot = (slot + 1) & (Slots - 1);
        }
        out[i] = numbers[slot];
    }
    return true;
}

// At least `digits` hex digits, as many as the value needs.
void appendHex(std::string& out, unsigned v, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    while (digits < 8 && (v >> (digits * 4)) != 0) ++digits;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += Digits[(v >> shift) & 15];
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height)) {
        error = "cannot write " + path + ": no image";
        return false;
    }
    png::Picture picture;
    picture.width = uint32_t(image.width);
    picture.height = uint32_t(image.height);
    // Kept from one snapshot to the next: a batch of them takes no new pages.
    static thread_local std::vector<uint8_t> indexes;
    if (!paletteOf(image, picture.palette, indexes)) picture.palette.clear();
    const bool indexed = !picture.palette.empty();
    std::string encoded;
    const bool ok = png::writePng(
        picture,
        [&image, indexed](uint32_t, uint32_t y, uint8_t* out) {
            const size_t at = size_t(y) * size_t(image.width);
            if (indexed) {
                std::memcpy(out, indexes.data() + at, size_t(image.width));
                return;
            }
            const uint32_t* row = image.pixels.data() + at;
            for (int x = 0; x < image.width; ++x) {
                *out++ = uint8_t(row[x] >> 16);
                *out++ = uint8_t(row[x] >> 8);
                *out++ = uint8_t(row[x]);
            }
        },
        [&encoded](const uint8_t* data, size_t n) {
            encoded.append(reinterpret_cast<const char*>(data), n);
            return true;
        },
        error);
    if (!ok) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return writeFileAtomically(path, encoded, error);
}

std::string snapshotText() {
    std::string out = "mode ";
    appendHex(out, screen::mode(), 2);
    out += 'h';
    if (screen::isTextMode()) {
        const int rows = screen::textRows();
        out += " text 80x" + std::to_string(rows) + ", cells " +
               std::to_string(screen::cellWidth()) + "x" + std::to_string(screen::cellHeight()) +
               ", image " + std::to_string(80 * screen::cellWidth()) + "x" +
               std::to_string(machine().core.vga.height) + ", start ";
        appendHex(out, screen::startAddress(), 4);
        out += "h, cursor row " + std::to_string(screen::cursorRow()) + " column " +
               std::to_string(screen::cursorColumn()) + " lines " +
               std::to_string(screen::cursorStartLine()) + "-" +
               std::to_string(screen::cursorEndLine());
        out += screen::cursorVisible() ? " shown" : " hidden";
        out += screen::blinkEnabled() ? ", blink" : ", bright backgrounds";
        out += '\n';
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 80; ++c) appendCp437(out, screen::cell(r, c).ch);
            out += '\n';
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 80; ++c) appendHex(out, screen::cell(r, c).attr, 2);
            out += '\n';
        }
    } else {
        out += " graphics " + std::to_string(screen::graphicsWidth()) + "x" +
               std::to_string(screen::graphicsHeight()) + "\n";
        const VgaState& vga = machine().core.vga;
        for (int i = 0; i < 256; ++i) {
            appendHex(out, unsigned(i), 2);
            for (int k = 0; k < 3; ++k) {
                out += ' ';
                appendHex(out, vga.dac[i][k] & 0x3Fu, 2);
            }
            out += '\n';
        }
    }
    return out;
}

bool writeSnapshot(const std::string& name, std::string& error) {
    const Machine& m = machine();
    std::filesystem::path dir = m.options.snapDir.empty() ? m.startDir : m.options.snapDir;
    if (dir.empty()) dir = std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    static thread_local Image image;
    screen::render(image);
    if (!writePng((dir / (name + ".png")).string(), image, error)) return false;
    std::string text = snapshotText();
    return writeFileAtomically((dir / (name + ".txt")).string(), text, error);
}

}  // namespace pc
