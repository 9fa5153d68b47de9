// DOS memory blocks and the console programs' heap over them.
#include "dos_fixture.h"
#include "pc/console.h"

using pc::Regs;

namespace {

Regs allocate(uint16_t paragraphs) {
    return DosTest::call(Regs{.ax = 0x4800, .bx = paragraphs});
}

Regs release(uint16_t segment) {
    Regs r;
    r.ax = 0x4900;
    r.es = segment;
    pc::int86(0x21, r);
    return r;
}

Regs resize(uint16_t segment, uint16_t paragraphs) {
    Regs r;
    r.ax = 0x4A00;
    r.bx = paragraphs;
    r.es = segment;
    pc::int86(0x21, r);
    return r;
}

}  // namespace

TEST_F(DosTest, FreeMemoryOptionLimitsTheArena) {
    struct Case {
        uint32_t freeMemory;
        uint16_t paragraphs;
    };
    for (const Case c : {Case{0, 0}, Case{1000, 62}, Case{1440, 90}, Case{580 * 1024, 37120},
                         Case{640 * 1024, 0xA000 - 0x0181}}) {
        boot({"--free-memory=" + std::to_string(c.freeMemory)});
        const Regs all = allocate(0xFFFF);
        EXPECT_TRUE(all.carry());
        EXPECT_EQ(all.ax, 8);
        EXPECT_EQ(all.bx, c.paragraphs) << c.freeMemory;
        if (c.paragraphs > 0) {
            EXPECT_FALSE(allocate(c.paragraphs).carry());
            EXPECT_TRUE(allocate(1).carry());
        }
    }
}

TEST_F(DosTest, FreedBlocksAreJoinedAndReused) {
    boot({"--free-memory=1600"});
    const uint16_t a = allocate(10).ax, b = allocate(10).ax, c = allocate(10).ax;
    EXPECT_EQ(b, a + 11);  // each block after its control block
    EXPECT_EQ(c, b + 11);
    const uint8_t* control = pc::farPtr(uint16_t(c - 1), 0);
    EXPECT_EQ(control[0], 'M');
    EXPECT_EQ(control[3] | control[4] << 8, 10);
    EXPECT_EQ(allocate(0xFFFF).bx, 100 - 33);

    EXPECT_FALSE(release(b).carry());
    EXPECT_EQ(allocate(0xFFFF).bx, 100 - 33);  // the hole of 10 is smaller than the rest
    EXPECT_EQ(allocate(10).ax, b);             // first fit takes the hole
    EXPECT_FALSE(release(b).carry());
    EXPECT_FALSE(release(a).carry());
    EXPECT_EQ(allocate(21).ax, a);  // two neighbouring holes are one block of 10 + 1 + 10

    const Regs bad = release(a + 1);
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ax, 9);
    EXPECT_FALSE(release(a).carry());
    EXPECT_EQ(release(a).ax, 9);  // freed twice
    EXPECT_FALSE(release(c).carry());
    EXPECT_EQ(allocate(0xFFFF).bx, 100);
}

TEST_F(DosTest, BlocksGrowIntoFreeSpaceAndShrink) {
    boot({"--free-memory=1600"});
    const uint16_t a = allocate(10).ax;
    EXPECT_FALSE(resize(a, 50).carry());
    EXPECT_EQ(allocate(0xFFFF).bx, 100 - 51);
    const uint16_t b = allocate(20).ax;
    EXPECT_EQ(b, a + 51);
    const Regs tooBig = resize(a, 60);
    EXPECT_TRUE(tooBig.carry());
    EXPECT_EQ(tooBig.ax, 8);
    EXPECT_EQ(tooBig.bx, 50);  // the most this block can have
    EXPECT_FALSE(resize(a, 5).carry());
    EXPECT_EQ(allocate(44).ax, a + 6);  // what was given back is a block of 50 - 5 - 1
    EXPECT_EQ(resize(b + 1, 1).ax, 9);
}

TEST_F(DosTest, HeapFreeSizeFollowsTheOption) {
    struct Case {
        uint32_t freeMemory;
        int32_t heapFree;
    };
    for (const Case c : {Case{0, 0}, Case{1000, 992}, Case{1440, 1440}, Case{65536, 65536}}) {
        boot({"--free-memory=" + std::to_string(c.freeMemory)});
        EXPECT_EQ(pc::con::heapFreeBytes(), c.heapFree) << c.freeMemory;
    }
    // The intro's check: 1440 bytes free, then a block of 1440.
    boot({"--free-memory=1440"});
    ASSERT_GE(pc::con::heapFreeBytes(), 1440);
    void* block = pc::con::heapAlloc(1440);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAA, 1440);
    EXPECT_EQ(pc::con::heapFreeBytes(), 0);
    pc::con::heapFree(block);
    EXPECT_EQ(pc::con::heapFreeBytes(), 1440);
}

TEST_F(DosTest, HeapFailuresAreRuntimeErrors) {
    boot({"--free-memory=30000"});
    void* a = pc::con::heapAlloc(10000);
    void* b = pc::con::heapAlloc(10000);
    EXPECT_NE(a, b);
    try {
        pc::con::heapAlloc(10000);
        ADD_FAILURE() << "the third block fits";
    } catch (const pc::testing::ProgramExit& e) {
        EXPECT_EQ(e.code, 203);
    }
    int bogus = 0;
    try {
        pc::con::heapFree(&bogus);
        ADD_FAILURE() << "freed a pointer that is no block";
    } catch (const pc::testing::ProgramExit& e) {
        EXPECT_EQ(e.code, 204);
    }
    pc::con::heapFree(a);
    pc::con::heapFree(b);
    pc::con::heapFree(nullptr);
}
