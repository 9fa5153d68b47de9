// The SAUCE record of each input as text for people (-s) or as JSON for scripts (--json): every
// field, the comments, and how the record asks for the art to be drawn.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "art/sauce.h"
#include "inputs.h"

namespace exporter {

// The names SAUCE gives a data type and a file type of it; empty where it names none.
std::string dataTypeName(uint8_t dataType);
std::string fileTypeName(uint8_t dataType, uint8_t fileType);

// CP437 text of a record's field as UTF-8.
std::string sauceText(const std::string& cp437);

// The record of one file as text, its label on the first line.
std::string sauceAsText(const std::string& label, const art::Sauce& sauce);
// The record of one file as a JSON object (null for a file without one).
std::string sauceAsJson(const std::string& label, const art::Sauce& sauce);

// Prints the record of each job on `out` (JSON: one array of them); a file that cannot be read
// gives its line on `messages`. Gives false when some file could not be read.
bool printSauce(const std::vector<Job>& jobs, bool json, std::FILE* out, std::FILE* messages);

}  // namespace exporter
