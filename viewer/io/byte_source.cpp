#include "io/byte_source.h"

#include <cstring>

#include "pc/files.h"

void sourceFromFile(ByteSource& source, pc::FileStream& file) {
    source.file = &file;
    source.at = source.chunk;
    source.end = source.chunk;
}

void sourceFromBytes(ByteSource& source, const uint8_t* bytes, size_t size) {
    source.file = nullptr;
    source.at = bytes;
    source.end = bytes + size;
}

bool refillSource(ByteSource& source) {
    if (source.at != source.end) return true;
    if (source.file == nullptr) return false;
    uint32_t n = source.file->read(source.chunk, SourceChunkBytes);
    source.at = source.chunk;
    source.end = source.chunk + n;
    return n != 0;
}

uint32_t sourceRead(ByteSource& source, uint8_t* dst, uint32_t n) {
    uint32_t done = 0;
    while (done < n && refillSource(source)) {
        uint32_t take = uint32_t(source.end - source.at);
        if (take > n - done) take = n - done;
        std::memcpy(dst + done, source.at, take);
        source.at += take;
        done += take;
    }
    return done;
}
