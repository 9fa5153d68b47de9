// The keyed settings file, OMBREL.INI: read at the start, written at the exit.
#include "shell/keyed_settings.h"

#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "pc/files.h"

namespace {

constexpr const char* KeyedFile = "OMBREL.INI";
// More than the table will ever need; a longer file is read this far.
constexpr uint32_t KeyedFileBytes = 4096;

constexpr KeyedSetting KeyedSettings[] = {
    {"ShowFolders", 1, [] { return uint32_t(viewerSettings.showFolders); },
     [](uint32_t v) { viewerSettings.showFolders = uint8_t(v); }},
    {"BaudRate", BaudSettingCount - 1, [] { return uint32_t(viewerSettings.baudRate); },
     [](uint32_t v) { viewerSettings.baudRate = uint8_t(v); }},
};

// Takes one "Name=value" line of the file.
void takeLine(const char* line) {
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) return;
    size_t nameLength = size_t(equals - line);
    for (const KeyedSetting& setting : KeyedSettings) {
        if (std::strlen(setting.name) != nameLength ||
            std::strncmp(setting.name, line, nameLength) != 0)
            continue;
        const char* digits = equals + 1;
        uint64_t value = 0;
        int count = 0;
        for (; *digits >= '0' && *digits <= '9' && count < 10; ++digits, ++count)
            value = value * 10 + uint64_t(*digits - '0');
        if (count > 0 && *digits == 0 && value <= setting.highest) setting.set(uint32_t(value));
    }
}

}  // namespace

void loadKeyedSettings() {
    pc::FileStream file;
    if (!file.open(KeyedFile, "rb")) return;
    char line[80];
    size_t length = 0;
    bool tooLong = false;
    for (uint32_t read = 0; read <= KeyedFileBytes; ++read) {
        int c = read < KeyedFileBytes ? file.getByte() : -1;
        if (c == '\n' || c < 0) {
            while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == ' ')) --length;
            line[length] = 0;
            if (!tooLong) takeLine(line);
            length = 0;
            tooLong = false;
            if (c < 0) break;
        } else if (length + 1 < sizeof line) {
            line[length++] = char(c);
        } else {
            tooLong = true;
        }
    }
    file.close();
}

bool saveKeyedSettings() {
    pc::FileStream file;
    if (!file.open(KeyedFile, "wb")) return false;
    for (const KeyedSetting& setting : KeyedSettings) {
        char line[80];
        int n = std::snprintf(line, sizeof line, "%s=%lu\r\n", setting.name,
                              static_cast<unsigned long>(setting.get()));
        file.write(line, uint32_t(n));
    }
    return file.close();
}
