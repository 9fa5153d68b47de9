// The SAUCE record at the end of an art file, read through DOS and parsed by the readers the
// exporter shares: the browser's summaries and the information screen.
#pragma once

#include <cstdint>

constexpr int SauceSlots = 255;

// The browser's title and author columns: three parallel arrays of slots.
struct SauceSummaries {
    char name[SauceSlots][13];
    char author[SauceSlots][21];
    char title[SauceSlots][36];
};

extern SauceSummaries sauceSummaries;

// The names of the data and file types, 16 bytes each, NUL-padded; empty where none is known.
extern const char SauceTypeNames[6][22][16];

// The type name of a record, empty for a data or file type outside the table.
const char* sauceTypeName(uint8_t dataType, uint8_t fileType);

bool readSauceSummary(const char* name, int slot);
void showSauceInfo(const char* name);
// The information screen's picture on the lower text page, without the slides and the key.
void drawSauceInfo(const char* name);
