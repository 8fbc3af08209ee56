#include <gtest/gtest.h>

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
