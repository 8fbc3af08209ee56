// RLE for Golly: the skewed coordinates, the rule strings, the writer and the
// reader, and round trips between the two file formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "TestFields.h"

using namespace testing_fields;

namespace {

// Whether `read` runs without a FileError.
template <class Read>
bool ExpectAccepted(Read read) {
    // Any exception other than FileError passes out of the call.
    try {
        read();
        return true;
    } catch (const life::FileError&) {
        return false;
    }
}

// `read` must refuse `text` with a FileError that says `why`.
template <class Read>
void ExpectRefused(Read read, const std::string& text, const std::string& why) {
    // why is matched as a part of the message, so a case may give only the start or the middle of
    // the text.
    try {
        read(text);
        ADD_FAILURE() << text << " was accepted";
    } catch (const life::FileError& error) {
        EXPECT_NE(std::string(error.what()).find(why), std::string::npos)
            << text << ": " << error.what();
    }
}

// ---- Coordinates --------------------------------------------------------------

// Our six neighbours, as the generation rule lists them.
std::vector<life::FieldCell> Neighbours(int c, int r) {
    // Unlike the census's copy, this keeps off-field cells, so callers filter them with Inside.
    const int side = r % 2 ? c - 1 : c + 1;
    return {{c, r - 2}, {c, r + 2}, {c, r - 1}, {c, r + 1}, {side, r - 1}, {side, r + 1}};
}

std::vector<life::GollyCell> GollyNeighbours(life::GollyCell g) {
    // Golly's hexagonal neighbourhood: the four orthogonal cells plus the diagonal pair (-1, -1)
    // and (+1, +1).
    return {{g.x - 1, g.y}, {g.x + 1, g.y},     {g.x, g.y - 1},
            {g.x, g.y + 1}, {g.x - 1, g.y - 1}, {g.x + 1, g.y + 1}};
}

bool Inside(life::FieldCell cell) {
    return cell.c >= 1 && cell.c <= life::CellCols && cell.r >= 1 && cell.r <= life::CellRows;
}

// Checks that FromGolly undoes ToGolly for every cell and that the images fit in x -59..60, y
// -63..63.
TEST(HexSkew, EveryCellMapsToGollyAndBack) {
    std::set<std::pair<std::int64_t, std::int64_t>> images;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            const life::GollyCell g = life::ToGolly(c, r);
            EXPECT_EQ(life::FromGolly(g.x, g.y), (life::FieldCell{c, r})) << c << " " << r;
            EXPECT_GE(g.x, -59);
            EXPECT_LE(g.x, 60);
            EXPECT_GE(g.y, -63);
            EXPECT_LE(g.y, 63);
            images.insert({g.x, g.y});
        }
    // Having as many distinct images as cells shows that no two cells share one.
    EXPECT_EQ(images.size(), std::size_t{life::CellCount});
}

TEST(HexSkew, SixNeighboursCorrespondBothWays) {
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            // Ours to Golly's: the images of our neighbours are Golly's neighbours.
            std::vector<life::GollyCell> mapped;
            for (const life::FieldCell n : Neighbours(c, r))
                mapped.push_back(life::ToGolly(n.c, n.r));
            std::vector<life::GollyCell> expected = GollyNeighbours(life::ToGolly(c, r));
            // Sorting both lists by (x, y) compares them as sets of six, whatever order each
            // function lists them in.
            const auto order = [](life::GollyCell a, life::GollyCell b) {
                return std::pair(a.x, a.y) < std::pair(b.x, b.y);
            };
            std::sort(mapped.begin(), mapped.end(), order);
            std::sort(expected.begin(), expected.end(), order);
            EXPECT_EQ(mapped, expected) << c << " " << r;

            // Golly's to ours: every Golly neighbour on the field is one of ours.
            const std::vector<life::FieldCell> ours = Neighbours(c, r);
            for (const life::GollyCell g : GollyNeighbours(life::ToGolly(c, r))) {
                const auto back = life::FromGolly(g.x, g.y);
                // A Golly neighbour maps back onto the field exactly when one of our in-field
                // neighbours has it as its image.
                const bool expectedInside =
                    std::count_if(ours.begin(), ours.end(), [&](life::FieldCell n) {
                        return Inside(n) && life::ToGolly(n.c, n.r) == g;
                    }) == 1;
                ASSERT_EQ(back.has_value(), expectedInside) << c << " " << r;
                if (back) {
                    EXPECT_NE(std::find(ours.begin(), ours.end(), *back), ours.end())
                        << c << " " << r;
                }
            }
        }
}

TEST(HexSkew, AnchorsAndCellsOffTheField) {
    // With X = 2(c - 1), plus 1 on an even row, x = X - 59 and y = (r + X - 127) / 2. So (31, 67)
    // has X = 60 and goes to (1, 0), and (30, 70) has X = 59 and goes to (0, 1).
    EXPECT_EQ(life::ToGolly(30, 68), (life::GollyCell{0, 0}));
    EXPECT_EQ(life::ToGolly(1, 1), (life::GollyCell{-59, -63}));
    EXPECT_EQ(life::ToGolly(60, 134), (life::GollyCell{60, 63}));
    EXPECT_EQ(life::ToGolly(31, 67), (life::GollyCell{1, 0}));
    EXPECT_EQ(life::ToGolly(30, 70), (life::GollyCell{0, 1}));
    EXPECT_EQ(life::ToGolly(31, 69), (life::GollyCell{1, 1}));
    // x = -60 lies left of column 1 and x = 61 right of the last column. The huge pair must be
    // refused rather than folded onto the field.
    EXPECT_FALSE(life::FromGolly(-60, -63));
    EXPECT_FALSE(life::FromGolly(61, 63));
    EXPECT_FALSE(life::FromGolly(0, 34));   // row 136
    EXPECT_FALSE(life::FromGolly(0, -34));  // row 0
    EXPECT_FALSE(life::FromGolly(std::int64_t{1} << 40, -(std::int64_t{1} << 40)));
}

// The inverse map, written out, gives (c, r) back from ToGolly's image for
// any int c and r; evaluated at compile time, any overflow fails the build.
constexpr bool InvertsExactly(int c, int r) {
    // The checks run in 64 bits. r % 2 is -1 for a negative odd r, so only == 0 is tested for an
    // even row.
    const life::GollyCell g = life::ToGolly(c, r);
    const std::int64_t X = g.x + life::GollyOriginColumn;
    return 2 * g.y - g.x + life::GollyOriginRow == r &&
           X == 2 * (std::int64_t{c} - 1) + (r % 2 == 0 ? 1 : 0);
}

TEST(HexSkew, AnyIntCellMapsWithoutOverflow) {
    // Every pair of these extremes is tried, and FromGolly must find a cell exactly for the pairs
    // that Inside accepts.
    constexpr int extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 135, INT32_MAX - 1, INT32_MAX};
    // Evaluated in a constant expression, signed overflow in ToGolly or in the check stops the
    // compilation rather than passing quietly.
    static_assert(InvertsExactly(INT32_MIN, INT32_MIN) && InvertsExactly(INT32_MIN, INT32_MAX) &&
                  InvertsExactly(INT32_MAX, INT32_MIN) && InvertsExactly(INT32_MAX, INT32_MAX));
    for (const int c : extremes)
        for (const int r : extremes) {
            EXPECT_TRUE(InvertsExactly(c, r)) << c << " " << r;
            const life::GollyCell g = life::ToGolly(c, r);
            EXPECT_EQ(life::FromGolly(g.x, g.y).has_value(), Inside({c, r})) << c << " " << r;
        }
}

// ---- Rule strings -------------------------------------------------------------

struct FormatCase {
    // Survival from min to max neighbours and birth on exactly born neighbours, in the order
    // RuleValues takes them.
    std::int32_t min, max, born;
    const char* text;
};

TEST(FormatGollyRule, ClampsToWhatSixNeighboursReach) {
    // Survival counts are clamped to 0..6, and a range with min above max writes no S digits. A
    // birth count outside 0..6 writes an empty B part: {-5, 9, 1} gives S0123456, and {2, 3, 7}
    // gives B/.
    const FormatCase cases[] = {
        {3, 3, 2, "B2/S3H"},        {3, 4, 2, "B2/S34H"},
        {1, 6, 6, "B6/S123456H"},   {3, 2, 2, "B2/SH"},
        {-5, 9, 1, "B1/S0123456H"}, {0, 0, 0, "B0/S0H"},
        {5, 40, 3, "B3/S56H"},      {7, 9, 2, "B2/SH"},
        {-3, -1, 2, "B2/SH"},       {2, 3, 7, "B/S23H"},
        {2, 3, -1, "B/S23H"},       {INT32_MIN, INT32_MAX, INT32_MAX, "B/S0123456H"},
    };
    for (const FormatCase& t : cases)
        EXPECT_EQ(life::FormatGollyRule({t.min, t.max, t.born}), t.text)
            << t.min << " " << t.max << " " << t.born;
}

TEST(ParseGollyRule, TakesBothOrdersAndEitherCase) {
    // An empty S part reads back as min 2, max 1, and an empty B part as born 7. The letterless
    // form is survival/birth, so "23/3H" is S23 with B3.
    const FormatCase cases[] = {
        {3, 3, 2, "B2/S3H"},
        {3, 4, 2, "b2/s34h"},
        {3, 4, 2, "S34/B2H"},
        {3, 4, 2, "s43/b2H"},
        {0, 6, 0, "B0/S0123456H"},
        {2, 1, 7, "B/SH"},
        {2, 1, 3, "B3/SH"},
        {1, 1, 7, "B/S1H"},
        {3, 3, 2, "  B2/S3H \r"},
        // Golly's other spellings: no slash, and the old survival/birth form.
        {3, 4, 2, "B2S34H"},
        {3, 4, 2, "s34b2h"},
        {3, 4, 2, "34/2H"},
        {2, 3, 3, "23/3H"},
        // One letter left out beside the slash, and the H set apart.
        {3, 4, 2, "B2/34H"},
        {3, 4, 2, "2/S34H"},
        {3, 4, 2, "S34/2H"},
        {3, 4, 2, "34/B2H"},
        {3, 3, 2, "B2/3H"},
        {3, 4, 2, "B2/S34 H"},
        {3, 4, 2, "B2/S34 \t h"},
        {3, 4, 2, "B2/34 H"},
        {2, 1, 2, "/2H"},
        {3, 3, 7, "3/H"},
        {2, 1, 7, "BSH"},
    };
    for (const FormatCase& t : cases) {
        const life::RuleValues rule = life::ParseGollyRuleValues(t.text);
        EXPECT_EQ(rule, (life::RuleValues{t.min, t.max, t.born})) << t.text;
        // Both readers must agree: the table built from the values equals the one ParseGollyRule
        // gives.
        EXPECT_EQ(life::ParseGollyRule(t.text), life::MakeRuleTable(rule)) << t.text;
    }
}

// Any rule of the kind: sets of counts, written in increasing order.
TEST(ParseGollyRule, ReadsAnyRuleOfTheKind) {
    // Bit k of a mask stands for k neighbours, so B24 is 0b0010100 and S135 is 0b0101010. The
    // table takes survival first, and the canonical string lists counts in rising order.
    const std::tuple<const char*, std::uint8_t, std::uint8_t, const char*> cases[] = {
        {"B24/S135H", 0b0010100, 0b0101010, "B24/S135H"},
        {"b42/s531h", 0b0010100, 0b0101010, "B24/S135H"},
        {"S135B24H", 0b0010100, 0b0101010, "B24/S135H"},
        {"135/24H", 0b0010100, 0b0101010, "B24/S135H"},
        {"B/S2H", 0b0000000, 0b0000100, "B/S2H"},
        {"B0123456/S0123456H", 0b1111111, 0b1111111, "B0123456/S0123456H"},
        {"B/SH", 0, 0, "B/SH"},
    };
    for (const auto& [text, born, survive, canonical] : cases) {
        const life::RuleTable rule = life::ParseGollyRule(text);
        EXPECT_EQ(rule, (life::RuleTable{survive, born})) << text;
        EXPECT_EQ(life::FormatGollyRule(rule), canonical);
    }
}

TEST(ParseGollyRule, EveryRuleComesBackFromItsString) {
    // All 128 x 128 pairs of seven-bit masks, one bit per count 0..6. ASSERT stops at the first
    // failure instead of repeating it thousands of times.
    for (unsigned born = 0; born < 128; ++born)
        for (unsigned survive = 0; survive < 128; ++survive) {
            const life::RuleTable rule{static_cast<std::uint8_t>(survive),
                                       static_cast<std::uint8_t>(born)};
            const std::string text = life::FormatGollyRule(rule);
            ASSERT_EQ(life::ParseGollyRule(text), rule) << text;
            // The value reader must accept exactly the tables that RuleValuesOf can express. The
            // refusals below name the limits: one birth count and a contiguous survival range.
            ASSERT_EQ(life::RuleValuesOf(rule).has_value(),
                      (ExpectAccepted([&] { (void)life::ParseGollyRuleValues(text); })))
                << text;
        }
}

// Rules of the kind that three rule values cannot say.
TEST(ParseGollyRuleValues, RefusesWhatThreeValuesCannotSay) {
    const std::pair<const char*, const char*> cases[] = {
        {"B23/S3H", "birth on 2 and 3 neighbours: only one birth count can be expressed"},
        {"B234/S3H", "birth on 2, 3 and 4 neighbours"},
        {"B2/S24H", "survival on 2 and 4 neighbours: only a contiguous range"},
        {"B24/S135H", "birth on 2 and 4 neighbours"},
    };
    // Each of these texts is a valid table, but ParseGollyRuleValues refuses it with the reason
    // given.
    for (const auto& [text, why] : cases)
        ExpectRefused([](const std::string& t) { (void)life::ParseGollyRuleValues(t); }, text, why);
}

TEST(ParseGollyRule, RefusesWhatIsNoRuleOfTheKindSayingWhy) {
    // Repeated counts, trailing text, non-hexagonal and multi-state rules, counts of 7 or 8,
    // unknown letters and bounded grids are all refused. The bounded-grid message is checked in
    // full.
    const std::pair<const char*, const char*> cases[] = {
        {"B22/S3H", "the birth count 2 is given twice"},
        {"B2/S353H", "the survival count 3 is given twice"},
        {"B2/S3H extra", "text after the rule: \" extra\""},
        {"B2/S3Hx", "text after the rule: \"x\""},
        {"B2/S3HH", "text after the rule: \"H\""},
        {"B2/S3", "not a hexagonal rule"},
        {"B3/S23V", "not a hexagonal rule"},
        {"B2/S37H", "survival on 7 neighbours cannot be expressed"},
        {"B27/S3H", "birth on 7 neighbours cannot be expressed: a hexagonal cell has six"},
        {"B8/S3H", "birth on 8 neighbours"},
        {"B2/S3/3H", "multi-state"},
        {"B2o/S3H", "the letter 'o' cannot be expressed"},
        {"B2/S3H:P60,135",
         "rule \"B2/S3H:P60,135\": the bounded grid \":P60,135\" is not read, nor is any: even "
         "the Tambris field's own 60 x 135 hexagons, whose border cells always die, make no "
         "rectangle of Golly's"},
        {"B2/B3H", "expected the parts B... and S..."},
        {"S2/S3H", "expected the parts B... and S..."},
        {"B2 /S3H", "the letter ' ' cannot be expressed"},
        {"B2/S3 H H", "text after the rule: \" H\""},
        {"2B3SH", "expected the parts B... and S..."},
        {"23H", "expected a B part and an S part, as in B2/S34H or 34/2H"},
        {"3/2", "not a hexagonal rule"},
        {"23/3o/H", "multi-state"},
        {"23o/3H", "the letter 'o' cannot be expressed"},
        {"", "the rule is empty"},
    };
    for (const auto& [text, why] : cases)
        ExpectRefused([](const std::string& t) { (void)life::ParseGollyRule(t); }, text, why);
}

// ---- The writer ---------------------------------------------------------------

std::string Rle(const std::string& cells, life::RuleValues rule = {3, 3, 2}) {
    // Builds the field from the cell list and writes it. {3, 3, 2} is written B2/S3H.
    return life::FormatRle(FieldOf(cells), rule);
}

TEST(FormatRle, WritesCommentPositionHeaderAndRuns) {
    const std::string comment = std::string(life::RleOriginComment) + "\n";
    // An empty field gets no position line and a 0 by 0 header.
    EXPECT_EQ(Rle(""), comment + "x = 0, y = 0, rule = B2/S3H\n!\n");
    // A single cell at (30, 68) is Golly's origin, hence Pos=0,0. In the next case (31, 66) has X
    // = 61 and lands on (2, 0), and (30, 72) lands on (0, 2). That gives a 3 x 3 box read as
    // "obo", an empty row, then "o".
    EXPECT_EQ(Rle("30 68"), comment + "#CXRLE Pos=0,0\nx = 1, y = 1, rule = B2/S3H\no!\n");
    // (30, 68), (31, 67), (31, 66) lie on Golly's row 0; (30, 72) two rows below.
    EXPECT_EQ(Rle("30 68, 31 66, 30 72", {3, 4, 2}),
              comment + "#CXRLE Pos=0,0\nx = 3, y = 3, rule = B2/S34H\nobo2$o!\n");
    // (1, 1), (1, 3) and (1, 5) go to x = -59 and y = -63, -62, -61: one Golly column, three rows
    // deep.
    EXPECT_EQ(Rle("1 1, 1 3, 1 5"),
              comment + "#CXRLE Pos=-59,-63\nx = 1, y = 3, rule = B2/S3H\no$o$o!\n");
}

TEST(FormatRle, KeepsLinesWithinSeventyCharacters) {
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    // A random field has many runs, so the writer must break its lines.
    const std::string text = life::FormatRle(field, {3, 3, 2});
    std::size_t start = 0, lines = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Every line, the last included, must end in a newline, or the ASSERT stops the test.
        ASSERT_NE(end, std::string::npos);
        // end - start is the line's length without its newline.
        EXPECT_LE(end - start, 70u) << text.substr(start, end - start);
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, 20u);
    EXPECT_EQ(text.substr(text.size() - 2), "!\n");
}

// ---- The reader ---------------------------------------------------------------

struct ReadCase {
    // name becomes the test's name through the lambda given to the instantiation.
    const char* name;
    std::string text;
    const char* cells;
    life::RuleValues rule;
};

class RleReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RleReader, GivesTheCellsAndRule) {
    // Each text must be read with no cell lost off the field. The rule is checked both as values
    // and as the table built from them.
    const ReadCase& t = GetParam();
    const life::RlePattern p = life::ParseRle(t.text);
    EXPECT_EQ(CellsOf(p.field), t.cells);
    EXPECT_EQ(p.values, t.rule);
    EXPECT_EQ(p.rule, life::MakeRuleTable(t.rule));
    EXPECT_FALSE(p.droppedCells);
}

// Golly's (0, 0) is our (30, 68); (1, 0) is (31, 67), (0, 1) is (30, 70).
const std::string At0 = "#CXRLE Pos=0,0\n";

// In CountsAndRowRuns, 3o2$o gives Golly's (0, 0), (1, 0), (2, 0) and (0, 2), which are (30, 68),
// (31, 67), (31, 66) and (30, 72). In CountSplitOverLines the count 11 is split by a line end, and
// the cell at (11, 0) is (36, 57). Without a position, a single cell is centred at (30, 68). gtest
// needs each name to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, RleReader,
    ::testing::Values(
        ReadCase{"Plain", At0 + "x = 2, y = 2, rule = B2/S3H\no$bo!\n", "30 68, 31 69", {3, 3, 2}},
        ReadCase{"NoSpacesInHeader", At0 + "x=2,y=1,rule=B2/S34H\n2o!", "30 68, 31 67", {3, 4, 2}},
        ReadCase{"WideSpacing",
                 At0 + "  x   =  2 ,\ty= 1 , rule  =  b2/s3h  \n2o!",
                 "30 68, 31 67",
                 {3, 3, 2}},
        ReadCase{"SwappedRule", At0 + "x = 1, y = 1, rule = S23/B3H\no!", "30 68", {2, 3, 3}},
        ReadCase{"CountsAndRowRuns",
                 At0 + "x = 3, y = 3, rule = B2/S3H\n3o2$o!",
                 "30 68, 30 72, 31 66, 31 67",
                 {3, 3, 2}},
        ReadCase{"DeadRunsAtRowEnds",
                 At0 + "x = 3, y = 2, rule = B2/S3H\nbo3b$2bo3b!",
                 "31 67, 31 68",
                 {3, 3, 2}},
        ReadCase{"LineBreaksAnywhere",
                 At0 + "x = 3, y = 2, rule = B2/S3H\n2\no\n$\n\n 2\r\nb o!",
                 "30 68, 31 67, 31 68",
                 {3, 3, 2}},
        ReadCase{"CountSplitOverLines",
                 At0 + "x = 12, y = 1, rule = B2/S3H\n1\n1bo!",
                 "36 57",
                 {3, 3, 2}},
        ReadCase{"CommentsAndCrLf",
                 "#N pair\r\n#C two cells\r\n" + At0 +
                     "#O someone\r\nx = 2, y = 1, rule = B2/S3H\r\n"
                     "#C a comment between runs\r\n2o!\r\n",
                 "30 68, 31 67",
                 {3, 3, 2}},
        ReadCase{"TextAfterTheEnd",
                 At0 + "x = 1, y = 1, rule = B2/S3H\no!zz\x01\x02",
                 "30 68",
                 {3, 3, 2}},
        ReadCase{"NegativePosition",
                 "#CXRLE Pos=-59,-63 Gen=12\nx = 1, y = 1, rule = B2/S3H\no!",
                 "1 1",
                 {3, 3, 2}},
        ReadCase{"Empty", "x = 0, y = 0, rule = B/SH\n!\n", "", {2, 1, 7}},
        ReadCase{"CentredWithoutPosition", "x = 1, y = 1, rule = B2/S3H\no!", "30 68", {3, 3, 2}},
        ReadCase{
            "CentredRow", "x = 3, y = 1, rule = B2/S3H\n3o!", "30 68, 30 69, 31 67", {3, 3, 2}},
        // Golly's forgiving reading.
        ReadCase{"RuleWithoutSlash",
                 At0 + "x = 2, y = 1, rule = B2S34H\n2o!",
                 "30 68, 31 67",
                 {3, 4, 2}},
        ReadCase{"SurvivalSlashBirth",
                 At0 + "x = 2, y = 1, rule = 34/2H\n2o!",
                 "30 68, 31 67",
                 {3, 4, 2}},
        ReadCase{"TextAfterTheRule",
                 At0 + "x = 2, y = 1, rule = B2/S3H, extra = 1\n2o!",
                 "30 68, 31 67",
                 {3, 3, 2}},
        ReadCase{
            "NoFinalBang", At0 + "x = 2, y = 2, rule = B2/S3H\no$bo\n", "30 68, 31 69", {3, 3, 2}},
        ReadCase{"NoRunsAtAll", At0 + "x = 2, y = 2, rule = B2/S3H", "", {3, 3, 2}},
        ReadCase{"EndsInACount", At0 + "x = 2, y = 2, rule = B2/S3H\no$2", "30 68", {3, 3, 2}},
        ReadCase{"AliveAAndDeadDot",
                 At0 + "x = 4, y = 1, rule = B2/S3H\nA2.A!",
                 "30 68, 32 65",
                 {3, 3, 2}},
        ReadCase{"LoneXAndYAlive",
                 At0 + "x = 5, y = 2, rule = B2/S3H\nxby$2p!",
                 "30 68, 30 70, 31 66, 31 69",
                 {3, 3, 2}},
        // Golly's forgiving reading, beyond what Golly writes.
        ReadCase{"ByteOrderMark",
                 "\xEF\xBB\xBF" + At0 + "x = 2, y = 1, rule = B2/S34H\n2o!",
                 "30 68, 31 67",
                 {3, 4, 2}},
        ReadCase{"ByteOrderMarkBeforeTheHeader",
                 "\xEF\xBB\xBFx = 1, y = 1, rule = B2/S34H\no!",
                 "30 68",
                 {3, 4, 2}},
        ReadCase{"HeaderLargerThanTheBody",
                 At0 + "x = 500, y = 500, rule = B2/S34H\nobo$3o!",
                 "30 68, 30 70, 31 66, 31 68, 31 69",
                 {3, 4, 2}},
        ReadCase{"HeaderBeyondAnyNumber",
                 At0 + "x = 99999999999999999999, y = 1, rule = B2/S3H\no!",
                 "30 68",
                 {3, 3, 2}},
        ReadCase{"NegativeHeader",
                 At0 + "x = -3, y = -2, rule = B2/S34H\nobo$3o!",
                 "30 68, 30 70, 31 66, 31 68, 31 69",
                 {3, 4, 2}},
        ReadCase{"HeaderSmallerThanTheBody",
                 At0 + "x = 1, y = 1, rule = B2/S34H\nobo$3o!",
                 "30 68, 30 70, 31 66, 31 68, 31 69",
                 {3, 4, 2}},
        ReadCase{"HSetApart", At0 + "x = 1, y = 1, rule = B2/S34 H\no!", "30 68", {3, 4, 2}},
        ReadCase{"HSetApartBeforeMore",
                 At0 + "x = 1, y = 1, rule = B2/S34 H, extra\no!",
                 "30 68",
                 {3, 4, 2}},
        ReadCase{"NoSLetter", At0 + "x = 1, y = 1, rule = B2/34H\no!", "30 68", {3, 4, 2}},
        ReadCase{"NoBLetter", At0 + "x = 1, y = 1, rule = 2/S34H\no!", "30 68", {3, 4, 2}},
        ReadCase{"LoneCrLineEnds",
                 "#N pair\r" + At0.substr(0, At0.size() - 1) +
                     "\rx = 2, y = 2, rule = B2/S3H\r#C between runs\ro$\r\rbo!\r",
                 "30 68, 31 69",
                 {3, 3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The interior is columns 2..59 and rows 3..133. So the margins compared are minC - 2 against 59 -
// maxC and minR - 3 against 133 - maxR, allowing one cell of difference for an odd leftover.
TEST(RleReaderCentring, CentresTheBoundingBoxOnTheInterior) {
    // A 20-cell line along Golly's x axis and one along y, without a position.
    for (const std::string runs : {"20o!", "o$o$o$o$o$o$o$o$o$o$o$o$o!", "5o$5o$5o$5o!"}) {
        // No position line, so the reader chooses the placement. The same 20 x 13 header serves
        // all three shapes.
        const life::RlePattern p = life::ParseRle("x = 20, y = 13, rule = B2/S3H\n" + runs);
        int minC = 99, maxC = 0, minR = 999, maxR = 0;
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r)
                if (p.field(c, r)) {
                    minC = std::min(minC, c), maxC = std::max(maxC, c);
                    minR = std::min(minR, r), maxR = std::max(maxR, r);
                }
        EXPECT_LE(std::abs((minC - 2) - (59 - maxC)), 1) << runs;
        EXPECT_LE(std::abs((minR - 3) - (133 - maxR)), 1) << runs;
    }
}

// A pattern that fits on the field keeps every cell when it is centred,
// and its shape.
TEST(RleReaderCentring, KeepsEveryCellOfAPatternThatFits) {
    std::string column, diagonal;
    // A column of 68 single cells joined by $.
    for (int y = 0; y < 68; ++y) column += y ? "$o" : "o";
    // Row y has y dead cells and then one live cell: a diagonal from (0, 0) to (119, 119) in
    // Golly's coordinates.
    for (int y = 0; y < 120; ++y) diagonal += (y ? "$" + std::to_string(y) + "b" : "") + "o";
    // The widest case, 120 cells in a row, spans exactly x -59..60.
    const std::pair<std::string, std::size_t> cases[] = {
        {"x = 120, y = 1, rule = B2/S3H\n120o!", 120},
        {"x = 120, y = 2, rule = B2/S3H\n120o$120o!", 240},
        {"x = 1, y = 68, rule = B2/S3H\n" + column + "!", 68},
        {"x = 120, y = 120, rule = B2/S3H\n" + diagonal + "!", 120},
    };
    for (const auto& [text, count] : cases) {
        const life::RlePattern p = life::ParseRle(text);
        EXPECT_FALSE(p.droppedCells) << text.substr(0, 40);
        std::vector<life::GollyCell> cells;
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r)
                if (p.field(c, r)) cells.push_back(life::ToGolly(c, r));
        ASSERT_EQ(cells.size(), count) << text.substr(0, 40);
        // Moved to the origin, the cells are the runs of the file.
        std::int64_t minX = INT64_MAX, minY = INT64_MAX;
        for (const life::GollyCell& g : cells)
            minX = std::min(minX, g.x), minY = std::min(minY, g.y);
        std::set<std::pair<std::int64_t, std::int64_t>> shape, written;
        for (const life::GollyCell& g : cells) shape.insert({g.x - minX, g.y - minY});
        std::int64_t x = 0, y = 0, n = 0;
        // A small decoder for o, b, $ and counts that starts after the header line. Any other
        // character, such as '!', only clears the count.
        for (const char ch : text.substr(text.find('\n') + 1)) {
            if (ch >= '0' && ch <= '9') {
                n = 10 * n + (ch - '0');
                continue;
            }
            const std::int64_t run = n ? n : 1;
            n = 0;
            if (ch == 'o')
                for (std::int64_t i = 0; i < run; ++i) written.insert({x++, y});
            else if (ch == 'b')
                x += run;
            else if (ch == '$')
                y += run, x = 0;
        }
        EXPECT_EQ(shape, written) << text.substr(0, 40);
    }
}

TEST(RleReaderPlacement, TopLeftCellOnEitherRowParityKeepsTheShape) {
    // The position in the file is overruled by topLeft.
    const std::string text = "#CXRLE Pos=40,40\nx = 3, y = 1, rule = B2/S3H\n3o!";
    life::RleReadOptions options;
    // topLeft is the least column and least row of the placed cells. From (10, 11), the cells (10,
    // 12), (10, 13) and (11, 11) all lie on Golly's y = -48, at x = -41, -40 and -39.
    options.topLeft = life::FieldCell{10, 11};
    EXPECT_EQ(CellsOf(life::ParseRle(text, options).field), "10 12, 10 13, 11 11");
    options.topLeft = life::FieldCell{10, 12};  // an odd number of rows further down
    // One row lower, the same Golly row (now y = -47) lays out differently on our field, because
    // the row parity changed.
    EXPECT_EQ(CellsOf(life::ParseRle(text, options).field), "10 14, 11 12, 11 13");
    // From (59, 134) only two cells fit. The third is dropped, and droppedCells says so.
    options.topLeft = life::FieldCell{59, 134};
    const life::RlePattern clipped = life::ParseRle(text, options);
    EXPECT_EQ(CellsOf(clipped.field), "60 134, 60 135");
    EXPECT_TRUE(clipped.droppedCells);
}

TEST(RleReaderPlacement, CellsOffTheFieldAreDropped) {
    // Pos=60,63 is cell (60, 134), and the second cell, at x = 61, is off the field.
    const life::RlePattern p = life::ParseRle("#CXRLE Pos=60,63\nx = 2, y = 1, rule = B2/S3H\n2o!");
    EXPECT_EQ(CellsOf(p.field), "60 134");
    EXPECT_TRUE(p.droppedCells);
    // Positions at the ends of the int32 range put every cell off the field.
    const life::RlePattern far =
        life::ParseRle("#CXRLE Pos=-2147483648,2147483647\nx = 1, y = 1, rule = B2/S3H\no!");
    EXPECT_EQ(CellsOf(far.field), "");
    EXPECT_TRUE(far.droppedCells);
}

TEST(RleReaderRule, MissingRuleNeedsRuleValues) {
    // The header names no rule, so reading needs one from the options or throws MissingRuleError.
    const std::string text = At0 + "x = 1, y = 1\no!";
    EXPECT_THROW(life::ParseRle(text), life::MissingRuleError);
    life::RleReadOptions options;
    // Given values are kept as they are, even outside 0..6. The file's B3/S23, which has no H, is
    // not read at all.
    options.ruleValues = life::RuleValues{-4, 9, 12};
    const life::RlePattern p = life::ParseRle(text, options);
    EXPECT_EQ(p.values, (life::RuleValues{-4, 9, 12}));
    EXPECT_EQ(CellsOf(p.field), "30 68");
    // Given rule values stand over the file's own rule, even one Golly's
    // square grid would use.
    EXPECT_EQ(life::ParseRle(At0 + "x = 1, y = 1, rule = B3/S23\no!", options).values,
              (life::RuleValues{-4, 9, 12}));
    // So does a rule of the kind that the values cannot say.
    life::RleReadOptions any;
    // Survival on 1, 3 and 5 and birth on 2 and 4, that is B24/S135H, which three values cannot
    // express. So values comes back empty.
    any.rule = life::RuleTable{0b0101010, 0b0010100};
    const life::RlePattern q = life::ParseRle(At0 + "x = 1, y = 1, rule = B3/S23\no!", any);
    EXPECT_EQ(q.rule, *any.rule);
    EXPECT_EQ(q.values, std::nullopt);
    // A rule for files that name none leaves a named one alone.
    life::RleReadOptions ifNone;
    // ruleIfNone serves only files without a rule, and namesNoRule tells which case happened.
    ifNone.ruleIfNone = life::RuleTable{0b0101010, 0b0010100};
    const life::RlePattern unnamed = life::ParseRle(text, ifNone);
    EXPECT_EQ(unnamed.rule, *ifNone.ruleIfNone);
    EXPECT_TRUE(unnamed.namesNoRule);
    EXPECT_EQ(CellsOf(unnamed.field), "30 68");
    const life::RlePattern named = life::ParseRle(At0 + "x = 1, y = 1, rule = B2/S34H\no!", ifNone);
    EXPECT_EQ(named.rule, life::ParseGollyRule("B2/S34H"));
    EXPECT_FALSE(named.namesNoRule);
}

TEST(RleReaderErrors, RefusesBadTextsSayingWhy) {
    const std::string header = "x = 3, y = 1, rule = B2/S3H\n";
    const std::pair<std::string, const char*> cases[] = {
        {"", "the file is empty"},
        {"#C only a comment\n", "no header"},
        {"3 3 2\r\n10 12\r\n", "line 1: bad header \"3 3 2\""},
        {"x = 3 y = 1\n3o!", "bad header"},
        {"x = a, y = 1, rule = B2/S3H\no!", "bad header"},
        {"x = 3, y = 1, rule = B2/S3Hx, extra = 1\no!", "line 1: rule \"B2/S3Hx\""},
        // The header's size is no limit, the runs' is.
        {"x = 1, y = 1, rule = B2/S3H\n121o!", "line 2: run count 121 reaches beyond the field"},
        {"x = 1, y = 99999999999999999999, rule = B2/S3H\n128$o!",
         "line 2: run count 128 reaches beyond the field"},
        {"x = -, y = 1, rule = B2/S3H\no!", "line 1: bad header"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx = 1, y = 1\no!",
         "line 1: not an RLE file: it holds the byte 0xEF"},
        {"\xEF\xBBx = 1, y = 1\no!", "line 1: not an RLE file: it holds the byte 0x78"},
        {"#C\nx = 1, y = 1, rule = B2/S3H:P60,135\no!",
         "line 2: rule \"B2/S3H:P60,135\": the bounded grid \":P60,135\" is not read"},
        {"x = 1, y = 1, rule = B2/S3H:T60,120 extra\no!",
         "line 1: rule \"B2/S3H:T60,120\": the bounded grid"},
        {header + "121o!", "line 2: run count 121 reaches beyond the field"},
        {header + "128$o!", "run count 128 reaches beyond the field"},
        {header + "127$o!", "line 2: the pattern reaches beyond the field"},
        {header + "2147483648o!", "run count of 2^31 or more"},
        {header + "99999999999999999999999b!", "run count of 2^31 or more"},
        {header + "0o!", "run count 0"},
        {header + "2B!", "the multi-state cell 'B' cannot be expressed"},
        {header + "oX!", "the multi-state cell 'X'"},
        {header + "pA!", "the multi-state cell 'pA'"},
        {header + "o2yX!", "the multi-state cell 'yX'"},
        {"x = 3, y = 3, rule = B2/S3H\r\ro$\r\n2B!", "line 4: the multi-state cell 'B'"},
        {header + "3z!", "unexpected character 'z'"},
        {header + "o#o!", "unexpected character '#'"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "line 1: not an RLE file: it holds the byte 0x89"},
        {header + std::string("o\0o!", 4), "line 2: not an RLE file: it holds the byte 0x00"},
        {"x = 1, y = 1, rule = B22/S3H\no!",
         "line 1: rule \"B22/S3H\": the birth count 2 is given twice"},
        {"x = 1, y = 1, rule = B2/S3\no!", "not a hexagonal rule"},
        {"x = 1, y = 1, rule = B2/S3 Hx\no!", "line 1: rule \"B2/S3\": not a hexagonal rule"},
        {"#CXRLE Pos=1\nx = 1, y = 1, rule = B2/S3H\no!", "bad position"},
        {"#CXRLE Pos=99999999999,0\nx = 1, y = 1, rule = B2/S3H\no!", "bad position"},
    };
    for (const auto& [text, why] : cases)
        ExpectRefused([](const std::string& t) { (void)life::ParseRle(t); }, text, why);
}

// LF, CR LF and a lone CR are the same line end, also for the line numbers
// in messages.
TEST(RleReaderLineEnds, AllThreeReadTheSame) {
    // The lines split a count from its cell and put an empty line and a comment between runs.
    const std::string lines[] = {
        "#N three line ends",
        "#CXRLE Pos=0,0",
        "x = 3, y = 3, rule = B2/S34H",
        "2o",
        "#C between the runs",
        "$",
        "",
        "3",
        "o$o!",
    };
    // Joins the first count lines, each ending with end.
    const auto join = [&](const std::string& end, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += lines[i] + end;
        return text;
    };
    // 2o, then 3o after the empty line, since the count 3 joins the o on the next line, then o. In
    // Golly's terms: (0, 0), (1, 0), then (0, 1), (1, 1), (2, 1), then (0, 2).
    const life::RlePattern lf = life::ParseRle(join("\n", std::size(lines)));
    EXPECT_EQ(CellsOf(lf.field), "30 68, 30 70, 30 72, 31 67, 31 68, 31 69");
    for (const std::string end : {"\r\n", "\r"}) {
        const life::RlePattern other = life::ParseRle(join(end, std::size(lines)));
        EXPECT_EQ(other.field, lf.field);
        EXPECT_EQ(other.rule, lf.rule);
        EXPECT_EQ(other.values, lf.values);
        ExpectRefused([](const std::string& t) { (void)life::ParseRle(t); }, join(end, 7) + "2z!",
                      "line 8: unexpected character 'z'");
    }
}

TEST(LooksLikeRle, TellsRleFromPatternFilesByContent) {
    // A leading '#' or an x header, in either case and after a byte-order mark or line ends, reads
    // as RLE. Number lines, an empty text, a lone x and binary bytes do not.
    const std::pair<const char*, bool> cases[] = {
        {"x = 3, y = 1, rule = B2/S3H\n3o!", true},
        {"\r\n  X=3,y=1\n", true},
        {"#N glider\nx = 3", true},
        {"#", true},
        {"\xEF\xBB\xBF#N with a byte-order mark\n", true},
        {"\xEF\xBB\xBFx = 1, y = 1\n", true},
        {"\xEF\xBB\xBF"
         "3 3 2\r\n",
         false},
        {"3 3 2\r\n10 12\r\n", false},
        {"x3 3 2\r\n", false},  // hexadecimal in a pattern file
        {"  -1 9 2\r\n", false},
        {"", false},
        {"x", false},
        {"\x89PNG", false},
    };
    for (const auto& [text, rle] : cases) EXPECT_EQ(life::LooksLikeRle(text), rle) << text;
    // Every file the writer makes is recognised.
    EXPECT_TRUE(life::LooksLikeRle(life::FormatRle(FieldOf("10 12"), {3, 3, 2})));
}

TEST(RleReaderErrors, FileErrorsAreTheUsualTexts) {
    // none.rle is never created in the directory, so loading must fail with the plain message.
    TempDir dir;
    try {
        life::LoadRle(dir / "none.rle");
        ADD_FAILURE() << "a missing file was read";
    } catch (const life::FileError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
}

// ---- Round trips --------------------------------------------------------------

// Every rule that a rule string can say, in the values a read gives back.
std::vector<life::RuleValues> ExpressibleRules() {
    // Births 0..7, with 7 for no birth, each paired with the no-survival rule and the 28 ranges
    // min <= max within 0..6. That is 29 rules per birth count, 232 in all.
    std::vector<life::RuleValues> rules;
    for (std::int32_t born = 0; born <= 7; ++born) {
        rules.push_back({life::NoSurvivalMin, life::NoSurvivalMax, born});
        for (std::int32_t min = 0; min <= 6; ++min)
            for (std::int32_t max = min; max <= 6; ++max) rules.push_back({min, max, born});
    }
    return rules;
}

// Border cells are drawn only when interiorOnly is false, so the random stream differs between the
// two modes as well.
life::TCellField RandomCells(std::mt19937& random, double density, bool interiorOnly) {
    life::TCellField field;
    std::bernoulli_distribution alive(density);
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            const bool interior = c >= 2 && c <= 59 && r >= 3 && r <= 133;
            if ((interior || !interiorOnly) && alive(random)) field(c, r) = 1;
        }
    return field;
}

TEST(RleRoundTrip, PatternFileToRleAndBackGivesTheSameBytes) {
    RulesGuard guard;
    // A fixed seed makes the fields the same on every run.
    std::mt19937 random(2026);
    const auto rules = ExpressibleRules();
    ASSERT_EQ(rules.size(), 8u * 29u);
    for (const life::RuleValues& rule : rules) {
        for (const double density : {0.002, 0.25, 0.9}) {
            // The two thinner densities stay inside the interior; 0.9 fills the border as well.
            const life::TCellField field = RandomCells(random, density, density < 0.5);
            // The globals are set from the rule before the first FormatPattern and from the read
            // values before the second, so each text is made under the rule its side holds.
            life::ContinueLifeMin = rule.continueLifeMin;
            life::ContinueLifeMax = rule.continueLifeMax;
            life::BornCount = rule.bornCount;
            const std::string tmb = life::FormatPattern(field);

            const life::RlePattern back = life::ParseRle(life::FormatRle(field, rule));
            EXPECT_FALSE(back.droppedCells);
            ASSERT_TRUE(back.values.has_value());
            life::ContinueLifeMin = back.values->continueLifeMin;
            life::ContinueLifeMax = back.values->continueLifeMax;
            life::BornCount = back.values->bornCount;
            ASSERT_EQ(life::FormatPattern(back.field), tmb) << life::FormatGollyRule(rule);
        }
    }
}

// Rule values that the rule string says in another form come back as they
// were, through the comment beside the rule.
TEST(RleRoundTrip, RuleValuesInAnotherFormComeBack) {
    RulesGuard guard;
    // None of these values has a rule string of its own: an empty range other than 2..1, counts
    // beyond six, or a birth count outside 0..6.
    const life::RuleValues rules[] = {
        {5, 2, 3}, {0, 9, 7}, {-4, 9, 12}, {3, 3, -1}, {7, 9, 2}, {INT32_MIN, INT32_MAX, INT32_MIN},
    };
    for (const life::RuleValues& rule : rules) {
        const life::TCellField field = FieldOf("10 12, 11 11");
        const std::string text = life::FormatRle(field, rule);
        // The values comment appears only where the rule string cannot say the values, as the
        // check after the loop also requires.
        EXPECT_NE(text.find(life::RleRuleValuesComment), std::string::npos) << text;
        const life::RlePattern back = life::ParseRle(text);
        EXPECT_EQ(back.values, rule) << text;
        EXPECT_EQ(back.field, field);
    }
    // Nothing is added where the rule string says it all.
    EXPECT_EQ(life::FormatRle(FieldOf("10 12"), {3, 4, 2}).find(life::RleRuleValuesComment),
              std::string::npos);
}

TEST(RleRoundTrip, RuleValuesGiveWayToAnEditedRule) {
    // {5, 2, 3} writes B3/SH, since an empty survival range writes no S digits.
    const std::string written = life::FormatRle(FieldOf("10 12"), {5, 2, 3});
    // Keeps the text up to the rule string, then gives a new rule and body, leaving the values
    // comment in place.
    const std::string edited = written.substr(0, written.find("B3/S")) + "B2/S3H\no!\n";
    // The comment's values no longer give the header's rule, so the values come from B2/S3H.
    EXPECT_EQ(life::ParseRle(edited).values, (life::RuleValues{3, 3, 2}));
    // Against B3/SH, a comment counts only with exactly three numbers that fit in 32 bits and
    // write the same rule. 5 2 3 and 4 2 3 do; 3 3 3 writes B3/S3H and falls back to {2, 1, 3}.
    const std::pair<const char*, life::RuleValues> comments[] = {
        {"#C Tambris rule values: 5 2 3", {5, 2, 3}},
        {"#C Tambris rule values: 5 2 3 4", {2, 1, 3}},
        {"#C Tambris rule values: 5 2", {2, 1, 3}},
        {"#C Tambris rule values: 5 2 99999999999", {2, 1, 3}},
        {"#C Tambris rule values: 4 2 3", {4, 2, 3}},
        {"#C Tambris rule values: 3 3 3", {2, 1, 3}},
    };
    for (const auto& [comment, rule] : comments) {
        const std::string text = std::string(comment) + "\nx = 1, y = 1, rule = B3/SH\no!";
        EXPECT_EQ(life::ParseRle(text).values, rule) << comment;
    }
}

TEST(RleRoundTrip, RleToPatternAndBackDescribesTheSameCellsAndRule) {
    // Texts from elsewhere: no position, odd spacing, rules in other spellings.
    const char* texts[] = {
        "x = 5, y = 3, rule = s34/b2h\nb2o$3o2b$\n4bo!",
        "#N glider-ish\nx=4,y=4,rule=b2/s3h\n2bo$obo$b2o$3bo!",
        "x = 0, y = 0, rule = B0/SH\n!",
        "x = 3, y = 2, rule = B24/S135H\n3o$bo!",
        "x = 3, y = 2, rule = 5310/642H\n2o$b2o!",
    };
    // Reading, writing from the table and reading again must give the same field, table and
    // values. The second write must then equal the first, so the text is settled after one trip.
    for (const char* text : texts) {
        const life::RlePattern first = life::ParseRle(text);
        // Written from the RuleTable, so texts like B24/S135H, which have no values, still make
        // the trip.
        const std::string written = life::FormatRle(first.field, first.rule);
        const life::RlePattern second = life::ParseRle(written);
        EXPECT_EQ(second.field, first.field) << text;
        EXPECT_EQ(second.rule, first.rule) << text;
        EXPECT_EQ(second.values, first.values) << text;
        EXPECT_EQ(life::FormatRle(second.field, second.rule), written);
    }
}

}  // namespace
