#include "gif_machine.h"

#include <cstdlib>
#include <fstream>

#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/host/testing.h"
#include "textui/menuset.h"

void GifMachineTest::TearDown() {
    sourceFromBytes(gifSource, nullptr, 0);
    gifRowSink = putPictureRow;
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

void GifMachineTest::boot(const std::vector<std::string>& options) {
    if (dir_.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "gif-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    std::vector<std::string> all = options;
    all.push_back("--snap-dir=" + dir_.string());
    pc::testing::boot(all, dir_.string());
    viewerSettings.vesaPresent = detectVesa();
    applyMenuSet();
}

void GifMachineTest::writeFile(const std::string& dosName, const gifrecipe::Bytes& bytes) {
    std::ofstream out(dir_ / dosName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string GifMachineTest::pictureKeys(int pictures, const std::string& key) {
    std::string script;
    for (int k = 0; k < pictures; ++k)
        script += "idle; snap p" + std::to_string(k) + "; key " + key + "; ";
    return script;
}

GifResult GifMachineTest::readBytes(const gifrecipe::Bytes& bytes, const std::string& keys) {
    bytes_ = bytes;
    if (!keys.empty()) pc::testing::addKeys(keys);
    sourceFromBytes(gifSource, bytes_.data(), bytes_.size());
    try {
        return readGif();
    } catch (const pc::testing::ProgramExit& e) {
        ADD_FAILURE() << "the machine ended with " << e.code << " (a key wait the script lacks?)";
        return GifMemoryError;
    }
}

testsupport::Snapshot GifMachineTest::snap(const std::string& name) const {
    return testsupport::readSnapshot(dir_, name);
}

std::vector<testsupport::Snapshot> GifMachineTest::pictures() const {
    std::vector<testsupport::Snapshot> out;
    for (int k = 0;; ++k) {
        testsupport::Snapshot s = snap("p" + std::to_string(k));
        if (!s.found) return out;
        out.push_back(std::move(s));
    }
}
