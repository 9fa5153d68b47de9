// The DOS memory arena: blocks of paragraphs, each after a 16-byte control block.
//
// The chain is kept on the host side, so a program that writes past the end of its block
// cannot break the allocator; the control blocks are also written into memory ('M' or 'Z',
// owner, size) so that the address space looks as it does under DOS.
#include <algorithm>

#include "dos/dos_fs.h"
#include "machine.h"

namespace pc::detail {

namespace {

void writeControlBlocks(const DosState& dos) {
    std::vector<uint8_t>& memory = machine().memory;
    for (auto it = dos.blocks.begin(); it != dos.blocks.end(); ++it) {
        const uint32_t at = uint32_t(it->first - 1) << 4;
        if (at + 16 > memory.size()) return;
        const bool last = std::next(it) == dos.blocks.end();
        memory[at] = last ? 'Z' : 'M';
        memory[at + 1] = uint8_t(it->second.owner);
        memory[at + 2] = uint8_t(it->second.owner >> 8);
        memory[at + 3] = uint8_t(it->second.paragraphs);
        memory[at + 4] = uint8_t(it->second.paragraphs >> 8);
    }
}

// Joins every free block with a free block that follows it.
void joinFree(DosState& dos) {
    for (auto it = dos.blocks.begin(); it != dos.blocks.end();) {
        auto next = std::next(it);
        if (next != dos.blocks.end() && it->second.owner == 0 && next->second.owner == 0) {
            it->second.paragraphs = uint16_t(it->second.paragraphs + 1 + next->second.paragraphs);
            dos.blocks.erase(next);
        } else {
            it = next;
        }
    }
}

// Splits `paragraphs` off the front of the block at `it`; the rest becomes a free block.
void split(DosState& dos, std::map<uint16_t, DosMemoryBlock>::iterator it, uint16_t paragraphs) {
    const uint16_t rest = it->second.paragraphs - paragraphs;
    if (rest == 0) return;
    it->second.paragraphs = paragraphs;
    dos.blocks[uint16_t(it->first + paragraphs + 1)] = DosMemoryBlock{uint16_t(rest - 1), 0};
}

}  // namespace

void resetArena(DosState& dos, uint32_t freeBytes) {
    const uint32_t room = uint32_t(ArenaEndSegment - ArenaFirstSegment - 1);
    const uint16_t paragraphs = uint16_t(std::min(freeBytes / 16, room));
    dos.blocks.clear();
    dos.blocks[uint16_t(ArenaFirstSegment + 1)] = DosMemoryBlock{paragraphs, 0};
    dos.arenaEnd = uint16_t(ArenaFirstSegment + 1 + paragraphs);
    writeControlBlocks(dos);
}

uint16_t largestFreeBlock(const DosState& dos) {
    uint16_t largest = 0;
    for (const auto& [segment, block] : dos.blocks) {
        if (block.owner == 0) largest = std::max(largest, block.paragraphs);
    }
    return largest;
}

uint32_t freeParagraphs(const DosState& dos) {
    uint32_t total = 0;
    for (const auto& [segment, block] : dos.blocks) {
        if (block.owner == 0) total += block.paragraphs;
    }
    return total;
}

uint16_t allocateMemory(DosState& dos, uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    for (auto it = dos.blocks.begin(); it != dos.blocks.end(); ++it) {
        if (it->second.owner != 0 || it->second.paragraphs < paragraphs) continue;
        split(dos, it, paragraphs);
        it->second.owner = ProgramPspSegment;
        segment = it->first;
        writeControlBlocks(dos);
        return 0;
    }
    largest = largestFreeBlock(dos);
    return DosNotEnoughMemory;
}

uint16_t freeMemory(DosState& dos, uint16_t segment) {
    auto it = dos.blocks.find(segment);
    if (it == dos.blocks.end() || it->second.owner == 0) return DosInvalidBlock;
    it->second.owner = 0;
    joinFree(dos);
    writeControlBlocks(dos);
    return 0;
}

uint16_t resizeMemory(DosState& dos, uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
    auto it = dos.blocks.find(segment);
    if (it == dos.blocks.end() || it->second.owner == 0) return DosInvalidBlock;
    if (paragraphs <= it->second.paragraphs) {
        split(dos, it, paragraphs);
        joinFree(dos);
        writeControlBlocks(dos);
        return 0;
    }
    auto next = std::next(it);
    const uint32_t room =
        it->second.paragraphs +
        ((next != dos.blocks.end() && next->second.owner == 0) ? 1u + next->second.paragraphs : 0u);
    if (paragraphs > room) {
        largest = uint16_t(room);
        return DosNotEnoughMemory;
    }
    if (room > it->second.paragraphs) {
        it->second.paragraphs = uint16_t(room);
        dos.blocks.erase(next);
        split(dos, it, paragraphs);
    }
    writeControlBlocks(dos);
    return 0;
}

}  // namespace pc::detail
