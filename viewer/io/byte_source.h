// Bytes from an open file or from a range in memory, for the readers of the viewer (the ANSI
// interpreter, the GIF decoder). A file's bytes are taken a chunk at a time: the same DOS reads
// as byte by byte, without a call for every byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {
class FileStream;
}

constexpr uint32_t SourceChunkBytes = 4096;

struct ByteSource {
    pc::FileStream* file;  // nullptr: the bytes are in memory and at..end is all of them
    const uint8_t* at;     // the next byte
    const uint8_t* end;    // the end of the bytes at hand
    uint8_t chunk[SourceChunkBytes];
};

void sourceFromFile(ByteSource& source, pc::FileStream& file);
void sourceFromBytes(ByteSource& source, const uint8_t* bytes, size_t size);

// Takes the file's next chunk once the bytes at hand are used up; false at the end.
bool refillSource(ByteSource& source);

// The next byte, or -1 at the end.
inline int sourceByte(ByteSource& source) {
    if (source.at == source.end && !refillSource(source)) return -1;
    return *source.at++;
}

// Reads up to n bytes; gives the count read.
uint32_t sourceRead(ByteSource& source, uint8_t* dst, uint32_t n);
