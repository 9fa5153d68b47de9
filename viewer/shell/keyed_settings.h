// OMBREL.INI, beside OM11.CFG in the program's directory: the settings OM11.CFG has no room
// for, one "Name=value" line each, the value a decimal number. OM11.CFG keeps its 52 bytes.
//
// A keyed setting is one line of the table in keyed_settings.cpp: its name in the file, the
// highest value it takes, and how the value is read from and put into the settings record
// (base/settings.h). Loading keeps the record's value (the default) for a missing file, a
// line of no known name, a malformed value or one above the highest; `set` may also leave
// a value it does not take. Saving writes every setting of the table, in its order.
#pragma once

#include <cstdint>

struct KeyedSetting {
    const char* name;  // letters, matched exactly
    uint32_t highest;
    uint32_t (*get)();
    void (*set)(uint32_t value);
};

// Reads OMBREL.INI of the current directory into the settings record.
void loadKeyedSettings();
// Writes OMBREL.INI in the current directory; false when it could not be written.
bool saveKeyedSettings();
