// packart: writes the pack's art files into a folder.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: packart OUTPUT-FOLDER\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::filesystem::create_directories(out);
    auto files = packart::textArt();
    auto pictures = packart::pictureArt();
    files.insert(files.end(), pictures.begin(), pictures.end());
    for (const auto& f : files) {
        std::ofstream file(out / f.name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
        if (!file) {
            std::fprintf(stderr, "packart: cannot write %s\n", (out / f.name).c_str());
            return 1;
        }
    }
    return 0;
}
