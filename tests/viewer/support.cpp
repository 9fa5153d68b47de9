#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "pc/memory.h"

TempDir::TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("viewer-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

std::string padded(const std::string& s, size_t n) {
    std::string out = s.substr(0, n);
    out.resize(n, ' ');
    return out;
}

void putLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char(v >> (8 * i) & 0xFF));
}

}  // namespace

std::string sauceRecord(const SauceFields& f) {
    std::string r = f.id.substr(0, 5);
    r.resize(5, ' ');
    r += padded(f.version, 2) + padded(f.title, 35) + padded(f.author, 20) + padded(f.group, 20) +
         padded(f.date, 8);
    putLe(r, f.fileSize, 4);
    r.push_back(char(f.dataType));
    r.push_back(char(f.fileType));
    putLe(r, 80, 2);
    putLe(r, 25, 2);
    putLe(r, 0, 4);
    r.push_back(0);  // comments
    r.push_back(char(f.tFlags));
    r.append(22, '\0');
    return r;
}

std::string textRow(int row) {
    std::string s(80, ' ');
    for (int c = 0; c < 80; ++c) s[size_t(c)] = char(charAt(c, row));
    return s;
}

uint8_t charAt(int column, int row) {
    return pc::farPtr(0xB800, uint16_t(row * 160 + column * 2))[0];
}

uint8_t attrAt(int column, int row) {
    return pc::farPtr(0xB800, uint16_t(row * 160 + column * 2))[1];
}

std::vector<uint8_t> textMemory() {
    const uint8_t* p = pc::farPtr(0xB800, 0);
    return std::vector<uint8_t>(p, p + 0x8000);
}

namespace {

constexpr uint16_t cp437Table[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool isAttrLine(const std::string& line) {
    if (line.size() != 160) return false;
    for (char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The UTF-8 characters of a line.
std::vector<std::string> characters(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        unsigned char b = static_cast<unsigned char>(line[i]);
        size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::string cp437ToUtf8(uint8_t c) {
    uint32_t cp = cp437Table[c];
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string imageText(const uint8_t* image, int row, int column, int count) {
    std::string out;
    for (int c = column; c < column + count && c < 80; ++c)
        out += cp437ToUtf8(image[(row * 80 + c) * 2]);
    return out;
}

std::string imageRowText(const uint8_t* image, int row) {
    return imageText(image, row, 0, 80);
}

std::string Snapshot::text(int row, int column, int count) const {
    std::vector<std::string> cells = characters(rows.at(size_t(row)));
    std::string out;
    for (int c = column; c < column + count && c < int(cells.size()); ++c) out += cells[size_t(c)];
    return out;
}

Snapshot readSnapshot(const fs::path& file) {
    Snapshot snap;
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.empty()) return snap;
    snap.mode = lines[0];
    size_t firstAttr = lines.size();
    for (size_t i = 1; i < lines.size(); ++i)
        if (isAttrLine(lines[i])) {
            firstAttr = i;
            break;
        }
    size_t count = 0;
    while (firstAttr + count < lines.size() && isAttrLine(lines[firstAttr + count])) ++count;
    if (count == 0 || firstAttr < 1 + count) return snap;
    for (size_t i = 0; i < count; ++i) {
        snap.rows.push_back(lines[firstAttr - count + i]);
        std::vector<uint8_t> attrs;
        const std::string& hex = lines[firstAttr + i];
        for (size_t c = 0; c < 80; ++c)
            attrs.push_back(uint8_t(std::stoul(hex.substr(c * 2, 2), nullptr, 16)));
        snap.attrs.push_back(attrs);
    }
    snap.ok = true;
    return snap;
}

RunResult runOmbrel(const fs::path& startDir, const fs::path& home, const fs::path& snapDir,
                    const std::string& keys, const std::vector<std::string>& args,
                    const std::vector<std::string>& layerOptions) {
    std::vector<std::string> argv = {OMBREL_BINARY,
                                     "--display=none",
                                     "--speed=max",
                                     "--keys=" + keys,
                                     "--snap-dir=" + snapDir.string(),
                                     "--home=" + home.string()};
    argv.insert(argv.end(), layerOptions.begin(), layerOptions.end());
    argv.insert(argv.end(), args.begin(), args.end());
    fs::path errFile = snapDir / "stderr.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(startDir.c_str()) != 0) ::_exit(127);
        FILE* err = std::freopen(errFile.c_str(), "w", stderr);
        (void)err;
        std::vector<char*> cargs;
        for (std::string& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.stderrText = readFile(errFile);
    return result;
}
