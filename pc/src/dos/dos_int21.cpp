// INT 21h: the DOS services the programs call, over the drives, handles, finds and the memory
// arena of the DOS unit.
//
//   07h, 08h  read a key (08h checks Ctrl-Break)      3Bh  change folder
//   0Bh       key waiting                             3Ch  create, 3Dh open, 3Eh close
//   0Eh       select drive, 19h current drive         3Fh  read, 40h write, 42h seek
//   1Ah       set the DTA, 2Fh get it                 47h  current folder
//   25h, 35h  set and get a vector                    48h, 49h, 4Ah  memory blocks
//   2Bh       set date (and the DESQview check)       4Ch  end the program
//   30h       DOS version                             4Eh, 4Fh  find first and next
//   F4h       DoubleDOS version (with --multitasker)
//   E5h       archives as folders, this PC's own: AL=00h off, 01h on (AL gives the state
//             before); AL=02h describes the folder DS:DX names: its kind ("DIR", "ZIP",
//             "7Z", ...) as ASCIZ in the 8 bytes at ES:DI, CX its files, DX its folders (of
//             an archive, in all of it, up to FFFFh)
#include <algorithm>
#include <cstring>
#include <string>

#include "dos/dos_fs.h"
#include "dos/dos_packs.h"
#include "machine.h"
#include "pc/console.h"
#include "pc/interrupts.h"
#include "pc/program.h"

namespace pc::detail {

namespace {

constexpr uint16_t PlainVersion = 0x1606;  // DOS 6.22: AL = 6, AH = 22
constexpr uint8_t LastDrive = 5;           // LASTDRIVE=E, as a plain CONFIG.SYS leaves it

// Host pointer to `n` bytes at a real-mode address, or nullptr past the address space.
uint8_t* dosMemory(FarPtr p, uint32_t n) {
    std::vector<uint8_t>& memory = machine().memory;
    const uint32_t at = (uint32_t(p.seg) << 4) + p.off;
    if (size_t(at) + n > memory.size()) return nullptr;
    return hostBytes(at, n);
}

// The ASCIZ path at DS:DX. DOS takes at most 128 bytes with the NUL; a longer one is no path,
// rather than a cut one that might name another file.
constexpr char NoPath[] = "\\?\\?";  // in a folder that cannot exist

std::string pathAt(const Regs& r) {
    std::string out;
    for (uint16_t i = 0; i < 128; ++i) {
        const uint8_t* c = dosMemory(FarPtr{r.ds, uint16_t(r.dx + i)}, 1);
        if (c == nullptr) break;
        if (*c == 0) return out;
        out += char(*c);
    }
    return NoPath;
}

void succeed(Regs& r) {
    r.setCarry(false);
}

void fail(Regs& r, uint16_t error) {
    r.ax = error;
    r.setCarry(true);
}

// Sets AX and CF from a service's result.
void finish(Regs& r, uint16_t error, uint16_t ax) {
    if (error != 0) {
        fail(r, error);
    } else {
        r.ax = ax;
        succeed(r);
    }
}

// Ctrl-Break seen: DOS writes ^C and ends the program through INT 23h, whose default ends it.
void checkBreak() {
    if (!takeBreakFlag()) return;
    pc::con::write("^C\r\n");
    pc::exitProgram(255);
}

// 07h and 08h: a key without echo; an extended key gives 00h, then its scan code.
uint8_t readKey(bool breakCheck) {
    DosState& dos = machine().dos;
    if (breakCheck) checkBreak();
    if (dos.scanCodePending) {
        dos.scanCodePending = false;
        return dos.pendingScanCode;
    }
    Regs k;
    k.ax = 0x1000;
    pc::int86(0x16, k);
    if (breakCheck) checkBreak();
    uint8_t ch = k.al();
    const uint8_t scan = k.ah();
    if (ch == 0xE0 && scan != 0) ch = 0;  // grey keys of the enhanced keyboard
    if (ch == 0) {
        dos.pendingScanCode = scan;
        dos.scanCodePending = true;
    }
    return ch;
}

bool keyWaiting() {
    checkBreak();
    if (machine().dos.scanCodePending) return true;
    Regs k;
    k.ax = 0x1100;
    pc::int86(0x16, k);
    checkBreak();
    return !k.zero();
}

void setDate(Regs& r) {
    const MultitaskerAnswer* dv = multitaskerAnswer(Multitasker::DesqView);
    if (dv != nullptr && r.al() == 0x01 && r.cx == 0x4445 && r.dx == 0x5351) {
        r.bx = dv->hasVersion ? uint16_t((dv->major << 8) | dv->minor) : 0x021A;
        r.setAl(0);
        return;
    }
    static constexpr uint8_t days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const uint16_t year = r.cx;
    const uint8_t month = r.dh(), day = r.dl();
    bool valid = year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= days[month - 1];
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (valid && month == 2 && day == 29 && !leap) valid = false;
    // The virtual PC keeps the host's date: a valid date is taken and changes nothing.
    r.setAl(valid ? 0x00 : 0xFF);
}

// OS/2 and Windows NT answer through the DOS version (the options hold it as DOS gives it);
// with both, OS/2, which the detection asks first.
void version(Regs& r) {
    uint16_t v = PlainVersion;
    if (const MultitaskerAnswer* os2 = multitaskerAnswer(Multitasker::Os2)) {
        v = uint16_t((os2->minor << 8) | (os2->hasVersion ? os2->major : 20));
    } else if (const MultitaskerAnswer* nt = multitaskerAnswer(Multitasker::WindowsNt)) {
        v = uint16_t((nt->minor << 8) | (nt->hasVersion ? nt->major : 30));
    }
    r.bx = r.al() == 0x01 ? 0x0000 : 0xFF00;  // BH: OEM (Microsoft), or the version flags
    r.cx = 0;
    r.ax = v;
}

void readHandle(Regs& r) {
    DosState& dos = machine().dos;
    uint8_t* dst = dosMemory(FarPtr{r.ds, r.dx}, r.cx);
    if (dst == nullptr) return fail(r, DosAccessDenied);
    uint16_t count = 0;
    const uint16_t error = readFile(dos, r.bx, dst, r.cx, count);
    finish(r, error, count);
}

void writeHandle(Regs& r) {
    DosState& dos = machine().dos;
    const uint8_t* src = dosMemory(FarPtr{r.ds, r.dx}, r.cx);
    if (src == nullptr) return fail(r, DosAccessDenied);
    if (r.bx >= 1 && r.bx <= 4 && r.bx != 3) {
        // Standard output, error and printer: the console.
        pc::con::write(std::string_view(reinterpret_cast<const char*>(src), r.cx));
        r.ax = r.cx;
        return succeed(r);
    }
    if (r.bx < DosFirstFileHandle) {
        r.ax = r.cx;
        return succeed(r);
    }
    uint16_t count = 0;
    const uint16_t error = writeFile(dos, r.bx, src, r.cx, count);
    finish(r, error, count);
}

void seekHandle(Regs& r) {
    uint32_t position = 0;
    const int32_t offset = int32_t((uint32_t(r.cx) << 16) | r.dx);
    const uint16_t error = seekFile(machine().dos, r.bx, r.al(), offset, position);
    if (error != 0) return fail(r, error);
    r.ax = uint16_t(position);
    r.dx = uint16_t(position >> 16);
    succeed(r);
}

void archiveFolders(Regs& r) {
    DosState& dos = machine().dos;
    if (r.al() <= 1) {
        r.setAl(setArchiveFolders(dos, r.al() == 1) ? 1 : 0);
        return succeed(r);
    }
    if (r.al() != 2) return fail(r, DosInvalidFunction);
    FolderFacts facts;
    const uint16_t error = describeFolder(dos, pathAt(r), facts);
    uint8_t* out = dosMemory(FarPtr{r.es, r.di}, 8);
    if (error != 0 || out == nullptr)
        return fail(r, error != 0 ? error : uint16_t(DosInvalidFunction));
    std::memset(out, 0, 8);
    std::memcpy(out, facts.kind.data(), std::min<size_t>(facts.kind.size(), 7));
    r.cx = uint16_t(std::min<uint32_t>(facts.files, 0xFFFF));
    r.dx = uint16_t(std::min<uint32_t>(facts.folders, 0xFFFF));
    succeed(r);
}

void find(Regs& r, bool first) {
    DosState& dos = machine().dos;
    uint8_t* dta = dosMemory(dos.dta, 43);
    if (dta == nullptr) return fail(r, DosNoMoreFiles);
    const uint16_t error = first ? findFirst(dos, pathAt(r), r.cl(), dta) : findNext(dos, dta);
    finish(r, error, 0);
}

}  // namespace

void dosInterrupt(Regs& r) {
    DosState& dos = machine().dos;
    switch (r.ah()) {
        case 0x07:
            r.setAl(readKey(false));
            break;
        case 0x08:
            r.setAl(readKey(true));
            break;
        case 0x0B:
            r.setAl(keyWaiting() ? 0xFF : 0x00);
            break;
        case 0x0E:
            if (r.dl() < 26 && dos.drives[r.dl()].mounted) dos.currentDrive = r.dl();
            r.setAl(LastDrive);
            break;
        case 0x19:
            r.setAl(dos.currentDrive);
            break;
        case 0x1A:
            dos.dta = FarPtr{r.ds, r.dx};
            break;
        case 0x25:
            writeVector(r.al(), FarPtr{r.ds, r.dx});
            break;
        case 0x2B:
            setDate(r);
            break;
        case 0x2F:
            r.es = dos.dta.seg;
            r.bx = dos.dta.off;
            break;
        case 0x30:
            version(r);
            break;
        case 0x35: {
            const FarPtr v = readVector(r.al());
            r.es = v.seg;
            r.bx = v.off;
            break;
        }
        case 0x3B:
            finish(r, changeFolder(dos, pathAt(r)), r.ax);
            break;
        case 0x3C: {
            uint16_t handle = 0;
            const uint16_t error = createFile(dos, pathAt(r), handle);
            finish(r, error, handle);
            break;
        }
        case 0x3D: {
            uint16_t handle = 0;
            const uint16_t error = openFile(dos, pathAt(r), r.al(), handle);
            finish(r, error, handle);
            break;
        }
        case 0x3E:
            finish(r, closeFile(dos, r.bx), r.ax);
            break;
        case 0x3F:
            readHandle(r);
            break;
        case 0x40:
            writeHandle(r);
            break;
        case 0x42:
            seekHandle(r);
            break;
        case 0x47: {
            std::string path;
            const uint16_t error = currentFolder(dos, r.dl(), path);
            uint8_t* out = dosMemory(FarPtr{r.ds, r.si}, 64);
            if (error != 0 || out == nullptr) {
                fail(r, error != 0 ? error : uint16_t(DosInvalidDrive));
                break;
            }
            std::memset(out, 0, 64);
            std::memcpy(out, path.data(), std::min<size_t>(path.size(), 63));
            r.ax = 0x0100;
            succeed(r);
            break;
        }
        case 0x48: {
            uint16_t segment = 0, largest = 0;
            const uint16_t error = allocateMemory(dos, r.bx, segment, largest);
            if (error != 0) r.bx = largest;
            finish(r, error, segment);
            break;
        }
        case 0x49:
            finish(r, freeMemory(dos, r.es), r.ax);
            break;
        case 0x4A: {
            uint16_t largest = 0;
            const uint16_t error = resizeMemory(dos, r.es, r.bx, largest);
            if (error != 0) r.bx = largest;
            finish(r, error, r.ax);
            break;
        }
        case 0x4C:
            pc::exitProgram(r.al());
        case 0x4E:
            find(r, true);
            break;
        case 0x4F:
            find(r, false);
            break;
        case 0xE5:
            archiveFolders(r);
            break;
        case 0xF4: {
            // DoubleDOS answers with its version; DOS itself leaves AL at 00h for an unknown call.
            const MultitaskerAnswer* dd = multitaskerAnswer(Multitasker::DoubleDos);
            r.setAl(dd == nullptr ? 0x00 : (dd->hasVersion ? dd->major : 0x01));
            break;
        }
        default:
            r.setAl(0x00);
            break;
    }
}

void dosCloseAll() {
    closeAllFiles(machine().dos);
}

void resetDos(Machine& m) {
    m.dos = DosState{};
    if (m.startArchive) {
        mountArchive(m.dos, 2, m.startArchive);
    } else {
        mountDrive(m.dos, 2, m.startDir.empty() ? std::string(".") : m.startDir);
    }
    mountDrive(m.dos, 3, m.homeDir.empty() ? std::string(".") : m.homeDir);
    m.dos.currentDrive = 2;
    resetArena(m.dos, m.options.freeMemory);

    // The PSP: INT 20h at its start, the top of memory, an empty command tail.
    if (uint8_t* psp = dosMemory(FarPtr{ProgramPspSegment, 0}, 256)) {
        std::memset(psp, 0, 256);
        psp[0] = 0xCD;
        psp[1] = 0x20;
        psp[2] = uint8_t(m.dos.arenaEnd);
        psp[3] = uint8_t(m.dos.arenaEnd >> 8);
        psp[0x81] = 0x0D;
    }

    // MultiDos Plus marks its INT 21h entry with its name in the five bytes before it.
    if (multitaskerAnswer(Multitasker::MultiDosPlus) != nullptr) {
        const FarPtr entry = readVector(0x21);
        const uint32_t at = entry.linear();
        if (!entry.isNull() && at >= 5) {
            std::memcpy(m.memory.data() + (at - 5), "MDOS+", 5);
        }
    }
}

}  // namespace pc::detail

namespace pc {

std::string startFile() {
    detail::Machine& m = detail::machine();
    if (m.options.startFile.empty()) return {};
    const detail::DosDrive& c = m.dos.drives[2];
    if (!c.mounted || c.archive) return {};
    for (const detail::DosEntry& e : detail::driveFolder(m.dos, c, c.root, m.options.startFile))
        if (e.hostName == m.options.startFile && !(e.attributes & detail::DosDirectory))
            return e.dosName;
    return {};
}

}  // namespace pc
