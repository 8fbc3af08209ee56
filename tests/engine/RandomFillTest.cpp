#include <gtest/gtest.h>

#include <vector>

#include "TestFields.h"

using namespace testing_fields;

TEST(RandomField, FirstFieldAfterStartIsFixed) {
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    EXPECT_EQ(life::LiveCellCount(field), 2000);
    EXPECT_TRUE(CellsOf(field).starts_with("1 3, 1 14, 1 17, 1 19, 1 22,"));
}

TEST(RandomField, NextFieldsFollowTheSequenceAndOverwriteEveryCell) {
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField first, second;
    life::RandomField(first);
    second = first;
    life::RandomField(second);
    EXPECT_NE(first, second);
    // 8100 draws per field: the second field continues where the first left off.
    std::uint32_t seed = 0;
    for (int i = 0; i < 2 * life::CellCount; ++i) seed = seed * 134775813u + 1u;
    EXPECT_EQ(life::RandomSeed, seed);
    const int live = life::LiveCellCount(second);
    EXPECT_GT(live, 1800);
    EXPECT_LT(live, 2250);
}

TEST(RandomField, JumpsAheadAsManyDrawsAsAsked) {
    for (const std::uint64_t draws : {0ull, 1ull, 7ull, 8100ull, 100003ull}) {
        std::uint32_t seed = 12345;
        for (std::uint64_t i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
        EXPECT_EQ(life::JumpOfDraws(draws)(12345), seed) << draws;
    }
    // The sequence has period 2^32; 2^30 fields of 8100 draws come back to the start.
    EXPECT_EQ(life::JumpOfFields(std::uint64_t{1} << 30)(987), 987u);
}

TEST(RandomField, AnyFieldIsMadeFromItsOwnSeed) {
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField field;
    for (std::uint64_t nth = 1; nth <= 300; ++nth) {
        life::RandomField(field);  // one field after the other, from start
        if (nth != 1 && nth != 2 && nth != 3 && nth != 300) continue;
        std::uint32_t seed = life::SeedOfRandomField(nth);
        life::TCellField jumped;
        life::RandomField(jumped, seed);
        EXPECT_EQ(jumped, field) << nth;
        EXPECT_EQ(seed, life::RandomSeed) << nth;
    }
}

TEST(RandomField, EachCellIsItsOwnDrawInStorageOrder) {
    // Whatever path the processor takes, the field is that of one draw after
    // the other, and the state moves on by a field's draws.
    for (const std::uint32_t start : {0u, 1u, 12345u, 0xC0000000u, 0xFFFFFFFFu}) {
        std::vector<std::uint32_t> draws(life::CellCount);
        std::uint32_t seed = start;
        for (std::uint32_t& draw : draws) draw = seed = seed * 134775813u + 1u;
        life::TCellField expected, field;
        life::FieldFromDraws(draws.data(), expected);
        field.bytes.fill(7);
        std::uint32_t state = start;
        life::RandomField(field, state);
        EXPECT_EQ(field, expected) << start;
        EXPECT_EQ(state, seed) << start;
    }
}
