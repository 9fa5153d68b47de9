// Archives from anywhere as drive C:: whatever the archive holds, every folder lists, every
// file opens or fails with a DOS error, reads stay within what was decoded, nothing can be
// created, and nothing crashes. The input is the archive; it is mounted with small bounds, so
// that a bomb costs little. It is walked twice: as it is, and with the archives inside it
// shown as folders, which are held to the same bounds.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../fuzz_folder.h"
#include "dos/dos_archive.h"
#include "dos/dos_fs.h"

namespace fs = std::filesystem;
using namespace pc::detail;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Every entry of a DOS folder ("" is the root), each file opened and read whole.
void walk(DosState& dos, const std::string& folder, int depth, int& budget) {
    std::vector<std::pair<std::string, uint8_t>> found;
    uint8_t dta[43] = {};
    for (uint16_t e = findFirst(dos, folder + "*.*", 0x16, dta); e == 0 && budget > 0;
         e = findNext(dos, dta), --budget) {
        check(dta[0x1E + 12] == 0);
        found.emplace_back(reinterpret_cast<const char*>(dta + 0x1E), dta[0x15]);
    }
    for (const auto& [name, attributes] : found) {
        const std::string path = folder + name;
        if (attributes & DosDirectory) {
            if (name != "." && name != ".." && depth < 8) walk(dos, path + "\\", depth + 1, budget);
            continue;
        }
        uint16_t handle = 0;
        check(createFile(dos, path, handle) == DosWriteProtected);
        check(openFile(dos, path, 2, handle) == DosWriteProtected);
        const uint16_t error = openFile(dos, path, 0, handle);
        if (error != 0) {
            check(error == DosAccessDenied || error == DosNotEnoughMemory);
            continue;
        }
        uint8_t buffer[4096];
        uint32_t total = 0;
        for (uint16_t count = 1; count > 0;) {
            const uint16_t r = readFile(dos, handle, buffer, sizeof buffer, count);
            if (r != 0) {
                check(r == DosReadFault && count == 0);
                break;
            }
            total += count;
        }
        uint32_t end = 0;
        check(seekFile(dos, handle, 2, 0, end) == 0);
        check(dos.files[handle].readFault || end == total);
        check(closeFile(dos, handle) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder("pcdos-archive");
    const fs::path file = folder.path / "input.zip";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    std::string error;
    std::shared_ptr<ArchiveDrive> drive = openArchiveDrive(file.string(), "fuzz", error);
    if (drive == nullptr) return 0;
    drive->memoryLimit = 1 << 20;
    drive->entryLimit = 1 << 19;
    for (bool folders : {false, true}) {
        DosState dos;
        mountArchive(dos, 2, drive);
        dos.currentDrive = 2;
        dos.archiveFolders = folders;
        int budget = 2000;
        walk(dos, "", 0, budget);
        check(drive->decodedBytes <= drive->memoryLimit);
        closeAllFiles(dos);
    }
    return 0;
}
