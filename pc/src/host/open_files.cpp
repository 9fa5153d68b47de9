// The program's open files for the front ends, from DOS's handles.
#include "pc/host/open_files.h"

#include <algorithm>

#include "machine.h"

namespace pc {

std::vector<OpenFile> openFiles() {
    const detail::DosState& dos = detail::machine().dos;
    std::vector<std::pair<uint64_t, OpenFile>> open;
    for (int h = detail::DosFirstFileHandle; h < detail::DosHandleCount; ++h) {
        const detail::DosOpenFile& f = dos.files[h];
        if (f.fd < 0) continue;
        open.push_back({f.openedAt, {uint16_t(h), f.dosPath, f.target, f.canWrite}});
    }
    std::sort(open.begin(), open.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OpenFile> out;
    for (auto& entry : open) out.push_back(std::move(entry.second));
    return out;
}

uint64_t openFilesChangeCount() {
    return detail::machine().dos.openChanges;
}

}  // namespace pc
