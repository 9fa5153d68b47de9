// The run-time library part of the console: the heap over the DOS arena, the run-time error
// report, and text files read as numbers the way Pascal's Read and ReadLn read them.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "dos/dos_fs.h"
#include "machine.h"
#include "pc/console.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "runtime/runtime.h"

namespace pc::con {

using detail::machine;

// The heap: each block is a DOS memory block of whole paragraphs, with its control block in
// the paragraph before it. The free size is the sum of the free blocks, so --free-memory=N
// gives N cut down to a multiple of 16, and a single block of that size still fits.
void* heapAlloc(uint32_t bytes) {
    const uint32_t paragraphs = (bytes + 15) / 16;
    uint16_t segment = 0, largest = 0;
    if (paragraphs > 0xFFFF ||
        detail::allocateMemory(machine().dos, uint16_t(paragraphs), segment, largest) != 0) {
        runtimeError(203);  // heap overflow
    }
    return machine().memory.data() + (uint32_t(segment) << 4);
}

void heapFree(void* block) {
    if (block == nullptr) return;
    std::vector<uint8_t>& memory = machine().memory;
    const uint8_t* p = static_cast<const uint8_t*>(block);
    const bool inside = p >= memory.data() && p < memory.data() + pc::MemorySize;
    const size_t at = inside ? size_t(p - memory.data()) : 0;
    if (!inside || at % 16 != 0 || detail::freeMemory(machine().dos, uint16_t(at >> 4)) != 0) {
        runtimeError(204);  // invalid pointer operation
    }
}

int32_t heapFreeBytes() {
    return int32_t(detail::freeParagraphs(machine().dos) * 16);
}

// Without a place from the caller, the report names the code address it was called from, as
// an offset into the program split like a segment and offset.
void runtimeError(int code, std::string_view where) {
    std::string line = "Runtime error " + std::to_string(code) + " at ";
    if (!where.empty()) {
        line += where;
    } else {
        const void* from = __builtin_return_address(0);
        Dl_info info{};
        const uintptr_t base =
            ::dladdr(from, &info) != 0 ? reinterpret_cast<uintptr_t>(info.dli_fbase) : 0;
        const uint32_t offset = uint32_t(reinterpret_cast<uintptr_t>(from) - base);
        char place[16];
        std::snprintf(place, sizeof place, "%04X:%04X", (offset >> 16) & 0xFFFF, offset & 0xFFFF);
        line += place;
    }
    writeLine(line + ".");
    pc::exitProgram(code);
}

// ---- TextFile ----

namespace {

constexpr int CtrlZ = 0x1A;

bool isBlank(int c) {
    return c >= 0 && c <= ' ' && c != CtrlZ;
}

}  // namespace

TextFile::~TextFile() {
    close();
}

int TextFile::open(const char* dosName) {
    close();
    Regs r;
    r.ax = 0x3D00;
    detail::passDosName(r, dosName);
    int86(0x21, r);
    if (r.carry()) return error_ = r.ax;
    handle_ = r.ax;
    open_ = true;
    pos_ = len_ = 0;
    atEnd_ = false;
    return error_ = 0;
}

// The next character without taking it: -1 at the end of the file or at Ctrl-Z, which ends a
// text file wherever it stands.
int TextFile::peek() {
    if (!open_ || atEnd_) return -1;
    if (pos_ == len_) {
        pos_ = 0;
        len_ = detail::readThroughDos(handle_, buffer_, sizeof buffer_);
        if (len_ == 0) {
            atEnd_ = true;
            return -1;
        }
    }
    if (buffer_[pos_] == CtrlZ) {
        atEnd_ = true;
        return -1;
    }
    return buffer_[pos_];
}

int TextFile::next() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
}

int32_t TextFile::readInt() {
    error_ = 0;
    while (isBlank(peek())) next();
    std::string token;
    while (peek() >= 0 && !isBlank(peek())) token += char(next());
    if (token.empty()) return 0;  // the end of the file reads as 0

    size_t i = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        i = 1;
    }
    if (i == token.size()) {
        error_ = 106;
        return 0;
    }
    int64_t value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') {
            error_ = 106;
            return 0;
        }
        value = value * 10 + (token[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) {
            error_ = 106;
            return 0;
        }
    }
    if (negative) value = -value;
    if (value > INT32_MAX) {
        error_ = 106;
        return 0;
    }
    return int32_t(value);
}

int16_t TextFile::readInt16() {
    const int32_t v = readInt();
    if (error_ == 0 && (v < INT16_MIN || v > INT16_MAX)) {
        error_ = 106;
        return 0;
    }
    return int16_t(v);
}

void TextFile::readLn() {
    error_ = 0;
    for (;;) {
        const int c = next();
        if (c < 0 || c == '\n') return;
        if (c == '\r') {
            if (peek() == '\n') next();
            return;
        }
    }
}

void TextFile::close() {
    if (!open_) return;
    Regs r;
    r.ax = 0x3E00;
    r.bx = handle_;
    int86(0x21, r);
    open_ = false;
    handle_ = 0;
    pos_ = len_ = 0;
    atEnd_ = false;
}

}  // namespace pc::con
