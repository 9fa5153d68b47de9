// Buffered byte streams over DOS file handles (INT 21h 3Ch-42h), like the C library's FILE on
// DOS: names are DOS names relative to the current drive and directory, bytes pass unchanged.
#pragma once

#include <cstdint>

namespace pc {

class FileStream {
public:
    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // mode "rb" opens an existing file for reading, "wb" creates or replaces one for writing.
    bool open(const char* dosName, const char* mode);
    bool isOpen() const { return handle_ != 0; }
    // The next byte, or -1 at the end of the file or after a read error.
    int getByte();
    // Reads up to n bytes; gives the count read.
    uint32_t read(void* dst, uint32_t n);
    uint32_t write(const void* src, uint32_t n);
    // True when everything written since the open is in the file: the close of a file being
    // written is what puts it in place, and may fail.
    bool close();

private:
    bool fill();
    uint16_t handle_ = 0;
    bool writing_ = false;
    bool failed_ = false;  // a write since the open did not reach DOS
    uint8_t buffer_[4096] = {};
    uint32_t pos_ = 0;
    uint32_t len_ = 0;
};

}  // namespace pc
