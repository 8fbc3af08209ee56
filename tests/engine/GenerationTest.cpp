/*
 * Checks the hexagonal step of the life engine against a one-cell reference, in which NewState
 * decides each cell on its own and ReferenceStep applies it over the 60 by 135 field. Rules come
 * either as the three global values ContinueLifeMin, ContinueLifeMax and BornCount, set through
 * RulesGuard or directly, or as a RuleTable of two bit masks, survive then born, where bit n
 * stands for n live neighbours. Fields are packed into RowBits words by PackRows, stepped by the
 * portable, AVX2 or AVX-512 kernels and unpacked again; a vector kernel or pack that returns false
 * has not run, and its checks are skipped. Cells are written "column row" and listed column first,
 * then row, and after a step only columns 2..59 and rows 3..133 are expected to hold live cells.
 */
#include <gtest/gtest.h>

#include <random>

#include "RowBits.h"
#include "TestFields.h"

using namespace testing_fields;

namespace {

// One cell to place, at column c and row r, and the cells a step must give birth to from it,
// written as CellsOf writes them.
struct NeighbourCase {
    const char* name;
    int c, r;
    const char* neighbours;  // in storage order
};

// The six neighbours: own column r-2, r-1, r+1, r+2, and the next column over
// at r-1 and r+1, to the left for odd rows and to the right for even rows.
class Neighbours : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(Neighbours, AreExactlyTheSixCellsThatMakeABirth) {
    // With BornCount 1, a single live cell gives birth to precisely its neighbours.
    RulesGuard rules(7, 7, 1);
    const NeighbourCase& t = GetParam();
    life::TCellField field;
    field(t.c, t.r) = 1;
    // The reference is checked first, so a failure there points at the expected list rather than
    // at the fast step.
    EXPECT_EQ(CellsOf(ReferenceStep(field)), t.neighbours);
    life::NextGeneration(field);
    EXPECT_EQ(CellsOf(field), t.neighbours);
}

// Near the border the list shrinks: at column 2, row 5 the left neighbours 1 4 and 1 6 lie in
// border column 1 and are not born, and likewise 60 5 and 60 7 for column 59, row 6.
INSTANTIATE_TEST_SUITE_P(
    OddAndEvenRows, Neighbours,
    ::testing::Values(NeighbourCase{"OddRow", 10, 11, "9 10, 9 12, 10 9, 10 10, 10 12, 10 13"},
                      NeighbourCase{"EvenRow", 10, 10, "10 8, 10 9, 10 11, 10 12, 11 9, 11 11"},
                      NeighbourCase{"OddRowNearLeftBorder", 2, 5, "2 3, 2 4, 2 6, 2 7"},
                      NeighbourCase{"EvenRowNearRightBorder", 59, 6, "59 4, 59 5, 59 7, 59 8"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rule values min, max and born, a field before one step and the cells expected after it.
struct StepCase {
    const char* name;
    int min, max, born;
    const char* before;
    const char* after;
};

class Steps : public ::testing::TestWithParam<StepCase> {};

TEST_P(Steps, GiveTheExpectedNextField) {
    const StepCase& t = GetParam();
    RulesGuard rules(t.min, t.max, t.born);
    life::TCellField field = FieldOf(t.before);
    life::NextGeneration(field);
    EXPECT_EQ(CellsOf(field), t.after);
}

// PairBecomesPartnerPair traced with 3 3 2: 10 10 and 10 12 each see one live neighbour and die,
// while 10 11 (odd row, own column holds 10 10 and 10 12) and 11 11 (left column holds 10 10 and
// 10 12) each see two and are born. MinAboveMax leaves an empty survival range and nine neighbours
// never occur; with -1 6 -1 a lone cell survives on zero neighbours and no count equals -1.
INSTANTIATE_TEST_SUITE_P(
    Rules, Steps,
    ::testing::Values(
        StepCase{"EmptyStaysEmpty", 3, 3, 2, "", ""},
        StepCase{"LoneCellDies", 3, 3, 2, "20 20", ""},
        StepCase{"PairBecomesPartnerPair", 3, 3, 2, "10 10, 10 12", "10 11, 11 11"},
        StepCase{"PartnerPairReturns", 3, 3, 2, "10 11, 11 11", "10 10, 10 12"},
        StepCase{"TriangleFlips", 3, 3, 2, "10 10, 10 11, 10 12", "10 9, 10 13, 11 11"},
        StepCase{"TriangleReturns", 3, 3, 2, "10 9, 10 13, 11 11", "10 10, 10 11, 10 12"},
        StepCase{"BorderCellDiesAndPartnerBirths", 3, 3, 2, "1 10, 2 10", "2 9, 2 11"},
        StepCase{"MinAboveMaxNothingSurvives", 3, 2, 9, "10 10, 10 11, 10 12, 11 11", ""},
        StepCase{"NegativeBornCountBirthsNothing", -1, 6, -1, "10 10", "10 10"},
        StepCase{"CornersAndEdgesAllDie", 0, 6, 7, "1 1, 60 135, 1 135, 60 1, 30 2, 30 134", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// With BornCount 0 every empty interior cell has zero live neighbours and is born, while columns 1
// and 60 and rows 1, 2, 134 and 135 stay dead.
TEST(NextGeneration, BornCountZeroFillsTheInteriorOfAnEmptyField) {
    RulesGuard rules(3, 3, 0);
    life::TCellField field;
    life::NextGeneration(field);
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            ASSERT_EQ(field(c, r), (c >= 2 && c <= 59 && r >= 3 && r <= 133) ? 1 : 0)
                << c << " " << r;
}

// The 0xFF byte counts as alive, so the result is the same partner pair as for 10 10 and 10 12,
// and no byte above 1 may remain.
TEST(NextGeneration, TreatsAnyNonzeroByteAsAliveAndWritesOnlyZeroAndOne) {
    RulesGuard rules(3, 3, 2);
    life::TCellField field = FieldOf("10 10");
    field(10, 12) = 0xFF;
    life::NextGeneration(field);
    EXPECT_EQ(CellsOf(field), "10 11, 11 11");
    for (auto b : field.bytes) ASSERT_LE(b, 1);
}

// The fast step against the one-cell rule: every rule combination with values
// 0..6 and some beyond, over random fields of several densities, many generations.
TEST(NextGeneration, MatchesTheOneCellRuleForEveryRule) {
    // The default guard is taken before the loop writes the globals directly for each of the 729
    // combinations.
    RulesGuard guard;
    std::mt19937 random(12345);
    const int values[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7};
    for (int min : values) {
        for (int max : values) {
            for (int born : values) {
                life::ContinueLifeMin = min;
                life::ContinueLifeMax = max;
                life::BornCount = born;
                life::TCellField field;
                // A cell is alive when random() % 7 falls below the density, so density 1 gives
                // about one live cell in seven and 6 about six in seven.
                const unsigned density = 1 + random() % 6;  // 1/7 .. 6/7 alive
                for (auto& b : field.bytes) b = random() % 7 < density ? 1 : 0;
                // Each generation is compared with the reference stepped from the same field, so
                // the first wrong generation fails at once instead of the fields drifting apart.
                for (int generation = 0; generation < 4; ++generation) {
                    const life::TCellField expected = ReferenceStep(field);
                    life::NextGeneration(field);
                    ASSERT_EQ(field, expected) << "rules " << min << " " << max << " " << born
                                               << ", generation " << generation;
                }
            }
        }
    }
}

TEST(NextGeneration, MatchesTheOneCellRuleOverHundredsOfGenerations) {
    // Rule triples min, max, born, each run for 300 generations from a random field.
    const int rules[][3] = {{3, 3, 2}, {2, 3, 2}, {1, 6, 3}, {2, 4, 1}, {3, 5, 2}};
    for (const auto& rule : rules) {
        RulesGuard guard(rule[0], rule[1], rule[2]);
        life::TCellField field;
        life::RandomField(field);
        // Live cells are put on border rows and columns, so the fast step must treat live border
        // input as the reference does.
        for (int c = 1; c <= life::CellCols; ++c) field(c, 1) = field(c, 135) = field(c, 2) = 1;
        for (int r = 1; r <= life::CellRows; ++r) field(1, r) = field(60, r) = 1;
        for (int generation = 0; generation < 300; ++generation) {
            const life::TCellField expected = ReferenceStep(field);
            life::NextGeneration(field);
            ASSERT_EQ(field, expected) << "generation " << generation;
        }
    }
}

// Both builds of the step, whichever one NextGeneration picks on this machine.
TEST(StepRows, PortableAndAvx2PathsMatchTheOneCellRule) {
    // Each trial draws min, max and born from -1..7.
    RulesGuard guard;
    std::mt19937 random(99);
    for (int trial = 0; trial < 300; ++trial) {
        life::ContinueLifeMin = int(random() % 9) - 1;
        life::ContinueLifeMax = int(random() % 9) - 1;
        life::BornCount = int(random() % 9) - 1;
        life::TCellField field;
        // Density 0 leaves the field empty and 7 fills every byte, since random() % 7 is always
        // below 7.
        const unsigned density = random() % 8;
        for (auto& b : field.bytes) b = random() % 7 < density ? 1 : 0;
        const life::TCellField expected = ReferenceStep(field);
        life::RowBits from, to;
        life::PackRows(field, from);
        life::TCellField portable, wide;
        // CurrentRuleTable turns the three global values into the table both kernels take.
        life::StepRowsPortable(from, to, life::CurrentRuleTable());
        life::UnpackRows(to, portable);
        ASSERT_EQ(portable, expected) << "trial " << trial;
        // StepRowsAvx2 returns false where it cannot run, and then only the portable result is
        // checked.
        if (life::StepRowsAvx2(from, to, life::CurrentRuleTable())) {
            life::UnpackRows(to, wide);
            ASSERT_EQ(wide, expected) << "trial " << trial;
        }
    }
}

// ---- Any rule of the kind: a birth set and a survival set -------------------

life::TCellField RandomSoup(std::mt19937& random) {
    // Density in sevenths, from 0, an empty field, to 7, every cell alive.
    life::TCellField field;
    const unsigned density = random() % 8;
    for (auto& b : field.bytes) b = random() % 7 < density ? 1 : 0;
    return field;
}

// Builds the next field cell by cell from NewState with an explicit rule table, writing 1 or 0
// into a fresh field; it is the yardstick for every kernel below.
life::TCellField ReferenceStep(const life::TCellField& field, const life::RuleTable& rule) {
    life::TCellField next;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            next(c, r) = life::NewState(c, r, field, rule) ? 1 : 0;
    return next;
}

TEST(GeneralRule, BothPathsMatchTheOneCellRuleForAnyRule) {
    std::mt19937 random(2025);
    for (int trial = 0; trial < 400; ++trial) {
        // Now and then counts 7 and beyond, which six neighbours never reach.
        const life::RuleTable rule{static_cast<std::uint8_t>(random() & (trial % 8 ? 0x7F : 0xFF)),
                                   static_cast<std::uint8_t>(random() & (trial % 8 ? 0x7F : 0xFF))};
        const life::TCellField field = RandomSoup(random);
        const life::TCellField expected = ReferenceStep(field, rule);
        life::TCellField stepped = field;
        // The table overload of NextGeneration is checked against the reference before the packed
        // kernels are.
        life::NextGeneration(stepped, rule);
        ASSERT_EQ(stepped, expected) << "trial " << trial;
        life::RowBits from, to;
        life::PackRows(field, from);
        life::TCellField portable, wide;
        life::StepRowsPortable(from, to, rule);
        life::UnpackRows(to, portable);
        ASSERT_EQ(portable, expected) << "trial " << trial;
        if (life::StepRowsAvx2(from, to, rule)) {
            life::UnpackRows(to, wide);
            ASSERT_EQ(wide, expected) << "trial " << trial;
        }
    }
}

// Every build of the step, word for word with the padding: the rules with
// kernels of their own (B2/S3H, B2/S2H, B3/S23H) and any other, over soups
// with live cells on the border rows and columns.
TEST(GeneralRule, EveryPathGivesTheSameWordsForAnyRule) {
    std::mt19937 random(36);
    // Masks are survive then born: the first three are B2/S3, B2/S2 and B23/S3, then every count
    // and no count.
    const life::RuleTable fixed[] = {{0b0001000, 0b0000100},
                                     {0b0000100, 0b0000100},
                                     {0b0001100, 0b0001000},
                                     {0xFF, 0xFF},
                                     {0, 0}};
    for (int trial = 0; trial < 300; ++trial) {
        // The first 100 trials cycle through the five fixed tables twenty times each; the rest
        // draw both masks over all eight bits.
        const life::RuleTable rule = trial < 5 * 20
                                         ? fixed[trial % 5]
                                         : life::RuleTable{static_cast<std::uint8_t>(random()),
                                                           static_cast<std::uint8_t>(random())};
        const life::TCellField field = RandomSoup(random);
        life::RowBits from;
        life::PackRows(field, from);
        life::RowBits portable, wide, wider;
        life::StepRowsPortable(from, portable, rule);
        life::TCellField stepped;
        life::UnpackRows(portable, stepped);
        ASSERT_EQ(stepped, ReferenceStep(field, rule)) << "trial " << trial;
        // Word i of each array stands for row index i minus Pad; odd words outside rows
        // 0..OddRows-1 and even words outside rows 1..EvenRows must come out zero.
        for (std::size_t i = 0; i < portable.odd.size(); ++i) {
            const int k = static_cast<int>(i) - life::RowBits::Pad;
            if (k < 0 || k >= life::RowBits::OddRows) {
                ASSERT_EQ(portable.odd[i], 0u) << i;
            }
            if (k < 1 || k > life::RowBits::EvenRows) {
                ASSERT_EQ(portable.even[i], 0u) << i;
            }
        }
        // The AVX2 and AVX-512 kernels must match the portable one word for word, padding
        // included.
        if (life::StepRowsAvx2(from, wide, rule)) {
            ASSERT_EQ(wide, portable) << "trial " << trial;
        }
        if (life::StepRowsAvx512(from, wider, rule)) {
            ASSERT_EQ(wider, portable) << "trial " << trial;
        }
        // The kernel that StepRows picks, stepping again from the result.
        life::RowBits again, expected;
        // Stepping the portable result again gives StepRows a field whose border is already dead,
        // run through whichever kernel it selects.
        life::StepRows(portable, again, rule);
        life::StepRowsPortable(portable, expected, rule);
        ASSERT_EQ(again, expected) << "trial " << trial;
    }
}

TEST(GeneralRule, TheThreeValuesAreOneSuchRule) {
    // One random soup serves all 1000 triples of min, max and born in -1..8.
    std::mt19937 random(5);
    const life::TCellField field = RandomSoup(random);
    for (int min = -1; min <= 8; ++min)
        for (int max = -1; max <= 8; ++max)
            for (int born = -1; born <= 8; ++born) {
                const life::RuleValues values{min, max, born};
                const life::RuleTable rule = life::MakeRuleTable(values);
                // Every third column over every row is compared for each triple, the three values
                // against the table built from them.
                for (int c = 1; c <= life::CellCols; c += 3)
                    for (int r = 1; r <= life::CellRows; ++r)
                        ASSERT_EQ(life::NewState(c, r, field, values),
                                  life::NewState(c, r, field, rule))
                            << min << " " << max << " " << born << " at " << c << " " << r;
                // Values that say the same rule come back from it.
                const auto back = life::RuleValuesOf(rule);
                // RuleValuesOf must succeed for every table MakeRuleTable builds, but it need only
                // return values that build the same table: 7 7 1 and 8 8 1 both give an empty
                // survival set and cannot both come back.
                ASSERT_TRUE(back.has_value()) << min << " " << max << " " << born;
                EXPECT_EQ(life::MakeRuleTable(*back), rule);
            }
}

TEST(GeneralRule, ThreeValuesSayOnlySomeRules) {
    struct Case {
        std::uint8_t survive, born;
        std::optional<life::RuleValues> values;
    };
    // A survival set fits three values only as one unbroken run of counts, and the birth set only
    // with at most one count: B23 has two birth counts and S24 has a gap, so both give nullopt.
    // The empty rule comes back as 2 1 7, and bit 7 is ignored.
    const Case cases[] = {
        {0b0001000, 0b0000100, life::RuleValues{3, 3, 2}},    // B2/S3H
        {0b0011000, 0b0000100, life::RuleValues{3, 4, 2}},    // B2/S34H
        {0b0000000, 0b0000000, life::RuleValues{2, 1, 7}},    // B/SH
        {0b1111111, 0b0000001, life::RuleValues{0, 6, 0}},    // B0/S0123456H
        {0b0101010, 0b0010100, std::nullopt},                 // B24/S135H
        {0b0001000, 0b0001100, std::nullopt},                 // B23/S3H
        {0b0010100, 0b0000100, std::nullopt},                 // B2/S24H
        {0b10001000, 0b10000100, life::RuleValues{3, 3, 2}},  // counts above 6 mean nothing
    };
    for (const Case& t : cases)
        EXPECT_EQ(life::RuleValuesOf({t.survive, t.born}), t.values)
            << int(t.survive) << " " << int(t.born);
}

// Birth on no neighbours fills the interior, and the border stays dead.
TEST(GeneralRule, BirthOnZeroKeepsTheBorderDead) {
    life::TCellField field;
    // The born mask 0b0000001 means birth on zero live neighbours, and the empty survive mask lets
    // nothing survive.
    life::NextGeneration(field, life::RuleTable{0, 0b0000001});
    // 58 interior columns times 131 interior rows make 7598 cells.
    EXPECT_EQ(life::LiveCellCount(field), 58 * 131);
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            const bool interior = c >= 2 && c <= 59 && r >= 3 && r <= 133;
            ASSERT_EQ(field(c, r), interior ? 1 : 0) << c << " " << r;
        }
}

TEST(GeneralRule, AdvanceEqualsRepeatedSteps) {
    const life::RuleTable rule{0b0101010, 0b0010100};  // B24/S135H
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField field, stepped;
    life::RandomField(field);
    stepped = field;
    // Three hundred single steps with the B24/S135 table give the field AdvanceGenerations must
    // reach in one call.
    for (int i = 0; i < 300; ++i) life::NextGeneration(stepped, rule);
    life::AdvanceGenerations(field, 300, rule);
    EXPECT_EQ(field, stepped);
}

TEST(AdvanceGenerations, EqualsRepeatedSteps) {
    RulesGuard guard(2, 3, 2);
    life::TCellField field, stepped;
    life::RandomField(field);
    stepped = field;
    // 257 single steps under the global rules 2 3 2.
    for (int i = 0; i < 257; ++i) life::NextGeneration(stepped);
    life::AdvanceGenerations(field, 257);
    EXPECT_EQ(field, stepped);

    // Column 1 is a border column that a step would clear, so 1 1 surviving shows that zero
    // generations runs no step.
    life::TCellField unchanged = FieldOf("1 1, 10 10");
    life::AdvanceGenerations(unchanged, 0);
    EXPECT_EQ(CellsOf(unchanged), "1 1, 10 10");
}

TEST(RowBits, PackAndUnpackRoundTripEveryCell) {
    life::TCellField field;
    std::mt19937 random(7);
    for (auto& b : field.bytes) b = random() % 2;
    life::RowBits bits;
    life::PackRows(field, bits);
    // Row(r) holds column c at bit c - 1, so column 60 is bit 59.
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            ASSERT_EQ((bits.Row(r) >> (c - 1)) & 1, field(c, r)) << c << " " << r;
    life::TCellField back;
    life::UnpackRows(bits, back);
    EXPECT_EQ(back, field);
}

// The vector pack and unpack against the portable ones, where the processor
// has them: single cells where rows and columns meet the edges of the field,
// of a block of 64 rows and of a group of eight columns, with bytes other than 1.
struct PackCase {
    // A cell position and the nonzero byte written there; bytes other than 1 must still pack as a
    // single bit.
    int c, r;
    std::uint8_t value;
};

class VectorPack : public ::testing::TestWithParam<PackCase> {};

TEST_P(VectorPack, OneCellGivesTheSameWordsAndBytes) {
    const PackCase& t = GetParam();
    life::TCellField field;
    field(t.c, t.r) = t.value;
    life::RowBits portable, wide;
    life::PackRowsPortable(field, portable);
    // Without AVX-512 the whole case is skipped, as there is nothing to compare.
    if (!life::PackRowsAvx512(field, wide)) GTEST_SKIP() << "no AVX-512 pack here";
    EXPECT_EQ(wide, portable);
    // Exactly one bit is set, in the word of row r at bit c - 1.
    EXPECT_EQ(wide.Row(t.r), std::uint64_t{1} << (t.c - 1));
    // Back from the one bit, over a field of other bytes that must all be overwritten.
    life::TCellField back, wideBack;
    back.bytes.fill(0xAB);
    wideBack.bytes.fill(0xAB);
    life::UnpackRowsPortable(portable, back);
    ASSERT_TRUE(life::UnpackRowsAvx512(portable, wideBack));
    EXPECT_EQ(wideBack, back);
    // The expected field holds 1 at the cell and zero elsewhere, even where the packed byte was
    // 0x80 or 0xFF.
    life::TCellField expected;
    expected(t.c, t.r) = 1;
    EXPECT_EQ(wideBack, expected);
}

INSTANTIATE_TEST_SUITE_P(EdgesOfFieldBlocksAndGroups, VectorPack,
                         ::testing::Values(PackCase{1, 1, 1}, PackCase{60, 1, 1},
                                           PackCase{1, 135, 1}, PackCase{60, 135, 1},
                                           PackCase{1, 2, 0x80}, PackCase{60, 134, 0xFF},
                                           PackCase{8, 64, 2}, PackCase{9, 65, 1},
                                           PackCase{16, 63, 1}, PackCase{17, 66, 1},
                                           PackCase{56, 128, 1}, PackCase{57, 129, 0x40},
                                           PackCase{59, 127, 1}, PackCase{30, 130, 1},
                                           PackCase{33, 133, 1}, PackCase{2, 3, 1}));

TEST(VectorPack, RandomFieldsAndWordsGiveTheSameAsThePortablePaths) {
    std::mt19937 random(4096);
    for (int trial = 0; trial < 200; ++trial) {
        life::TCellField field;
        // Density in eighths, from an empty field at 0 to a full one at 8; every third trial
        // writes random odd bytes instead of 1, odd so that none of them is zero.
        const unsigned density = random() % 9;
        for (auto& b : field.bytes)
            b = random() % 8 < density ? static_cast<std::uint8_t>(trial % 3 ? 1 : random() | 1)
                                       : 0;
        life::RowBits portable, wide;
        life::PackRowsPortable(field, portable);
        if (!life::PackRowsAvx512(field, wide)) GTEST_SKIP() << "no AVX-512 pack here";
        ASSERT_EQ(wide, portable) << "trial " << trial;

        // Unpacking reads only the rows' words and their 60 column bits:
        // set bits in the padding and in bits 60..63 must not show.
        life::RowBits words;
        // Each word is two random 32-bit draws, so padding words and bits 60..63 are set at random
        // too.
        for (auto& w : words.odd) w = (std::uint64_t{random()} << 32) | random();
        for (auto& w : words.even) w = (std::uint64_t{random()} << 32) | random();
        life::TCellField back, wideBack;
        back.bytes.fill(0xAB);
        // Different fill bytes for the two targets let them compare equal only if both unpacks
        // write every byte.
        wideBack.bytes.fill(0x5C);
        life::UnpackRowsPortable(words, back);
        ASSERT_TRUE(life::UnpackRowsAvx512(words, wideBack));
        ASSERT_EQ(wideBack, back) << "trial " << trial;
        life::TCellField stepped;
        life::UnpackRowsAvx512(wide, stepped);
        // Nonzero bytes become 1, the form UnpackRowsAvx512 gives back from the packed words.
        for (auto& b : field.bytes) b = b != 0;
        ASSERT_EQ(stepped, field) << "trial " << trial;
    }
}

}  // namespace
