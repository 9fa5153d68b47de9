// DOS paths and masks from anywhere: whatever a program passes, nothing outside the drive's
// folder is opened, found or changed to, and nothing crashes. The input is a list of paths
// separated by NUL bytes, each tried as a folder change, an open, a create and a find.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../fuzz_folder.h"
#include "dos/dos_fs.h"

namespace fs = std::filesystem;
using namespace pc::detail;

namespace {

struct Tree {
    FuzzFolder folder{"pcdos-fuzz"};
    fs::path base = folder.path, drive = base / "drive";
    Tree() {
        fs::create_directories(drive / "Art" / "Old");
        fs::create_directories(base / "outside");
        std::ofstream(base / "secret.txt") << "outside";
        std::ofstream(base / "outside" / "x.txt") << "outside";
        std::ofstream(drive / "art.ans") << "inside";
        std::ofstream(drive / "Long File Name.ansi") << "inside";
        std::ofstream(drive / "Art" / "Old" / "deep.txt") << "inside";
        fs::create_symlink(base / "secret.txt", drive / "link.txt");
        fs::create_symlink(base / "outside", drive / "away");
        fs::create_symlink(drive / "Art", drive / "near");
    }
};

void check(bool ok) {
    if (!ok) std::abort();
}

bool inside(const Tree& tree, const std::string& hostPath) {
    std::error_code ec;
    const std::string canonical = fs::weakly_canonical(hostPath, ec).string();
    const std::string root = fs::canonical(tree.drive).string();
    return !ec && canonical.compare(0, root.size(), root) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Tree tree;
    DosState dos;
    mountDrive(dos, 2, tree.drive.string());
    dos.currentDrive = 2;

    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos) end = input.size();
        const std::string path = input.substr(start, std::min<size_t>(end - start, 127));
        start = end + 1;

        const ResolvedPath r = resolvePath(dos, path);
        if (r.error == 0) check(inside(tree, r.folder));

        changeFolder(dos, path);
        check(inside(tree, hostFolder(dos, dos.drives[2], dos.drives[2].cwd)));

        uint16_t handle = 0;
        if (openFile(dos, path, 0, handle) == 0) {
            uint8_t buffer[16] = {};
            uint16_t count = 0;
            readFile(dos, handle, buffer, sizeof buffer, count);
            check(std::string(reinterpret_cast<char*>(buffer), count) != "outside");
            check(inside(tree, dos.files[handle].target));
            closeFile(dos, handle);
        }

        if (createFile(dos, path, handle) == 0) {
            check(inside(tree, dos.files[handle].target));
            dos.files[handle].failed = true;  // dropped at the close: the tree stays as it is
            closeFile(dos, handle);
        }

        uint8_t dta[43] = {};
        for (uint16_t e = findFirst(dos, path, 0x16, dta); e == 0; e = findNext(dos, dta)) {
            check(dta[0x1E + 12] == 0);
        }
    }
    closeAllFiles(dos);
    return 0;
}
