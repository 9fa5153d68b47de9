// Snapshots: NAME.png through the tree's PNG writer, and the NAME.txt dump.
#include "pc/host/snapshot.h"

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

// At least `digits` hex digits, as many as the value needs.
void appendHex(std::string& out, unsigned v, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    while (digits < 8 && (v >> (digits * 4)) != 0) ++digits;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += Digits[(v >> shift) & 15];
}

}  // namespace

bool writePng(const std::string& path, const IndexedImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 || image.palette.empty() ||
        image.palette.size() > 256 ||
        image.indexes.size() != size_t(image.width) * size_t(image.height)) {
        error = "cannot write " + path + ": no image";
        return false;
    }
    png::Picture picture;
    picture.width = uint32_t(image.width);
    picture.height = uint32_t(image.height);
    for (const Rgb c : image.palette) picture.palette.push_back({c.r, c.g, c.b});
    std::string encoded;
    const bool ok = png::writePng(
        picture,
        [&image](uint32_t, uint32_t y, uint8_t* out) {
            std::memcpy(out, image.indexes.data() + size_t(y) * size_t(image.width),
                        size_t(image.width));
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
    // Kept from one snapshot to the next: a batch of them takes no new pages.
    static thread_local IndexedImage image;
    screen::renderIndexed(image);
    if (!writePng((dir / (name + ".png")).string(), image, error)) return false;
    std::string text = snapshotText();
    return writeFileAtomically((dir / (name + ".txt")).string(), text, error);
}

}  // namespace pc
