// The files the program has open through DOS handles, for a front end that names the file being
// viewed (in a window or terminal title) with its host name: a DOS alias such as ZO-THE~1.ANS
// tells a user little.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct OpenFile {
    uint16_t handle = 0;
    std::string dosPath;   // drive, folders and DOS name, as DOS shows them: "C:\ART\ZO-THE~1.ANS"
    std::string hostPath;  // the host file, with its long name
    bool writing = false;  // opened or created for writing
};

// The open files, in the order they were opened: the latest last.
std::vector<OpenFile> openFiles();

// Goes up whenever a file is opened or closed; a front end that reads the count of its last
// look knows the list is the same.
uint64_t openFilesChangeCount();

}  // namespace pc
