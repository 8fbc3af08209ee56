// Fast-forward and verdicts against a plain run that keeps every state it has
// seen: the first state met twice gives g and p independently of the engine.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "RowBits.h"
#include "TestFields.h"
#include "Trajectory.h"

using namespace testing_fields;

namespace {

// Generations 0, 1, ... by the one-cell rule until the first repeat (or `cap` states).
struct History {
    std::vector<life::TCellField> states;
    std::optional<std::size_t> start, period;  // set when a state came back
};

History PlainHistory(const life::TCellField& field, const life::RuleValues& rules,
                     std::size_t cap) {
    RulesGuard guard(rules.continueLifeMin, rules.continueLifeMax, rules.bornCount);
    History h;
    std::map<std::string, std::size_t> seen;
    life::TCellField state = field;
    for (auto& b : state.bytes) b = b ? 1 : 0;
    while (h.states.size() < cap) {
        const std::string key(state.bytes.begin(), state.bytes.end());
        if (const auto it = seen.find(key); it != seen.end()) {
            h.start = it->second;
            h.period = h.states.size() - it->second;
            break;
        }
        seen.emplace(key, h.states.size());
        h.states.push_back(state);
        state = ReferenceStep(state);
    }
    return h;
}

// The field after n generations, from the history (n beyond it through n mod p).
const life::TCellField& StateAt(const History& h, std::uint64_t n) {
    if (n < h.states.size()) return h.states[n];
    return h.states[*h.start + (n - *h.start) % *h.period];
}

// The verdict as the history tells it, for a run of at most `max` generations.
life::FieldAnalysis ReferenceAnalysis(const History& h, std::uint64_t max) {
    life::FieldAnalysis a;
    a.maxGenerations = max;
    a.startPopulation = life::LiveCellCount(h.states[0]);
    if (h.start && *h.start + *h.period <= max) {
        a.generation = *h.start;
        a.period = *h.period;
        a.populationAtGeneration = life::LiveCellCount(h.states[*h.start]);
        a.leastPopulation = a.greatestPopulation = a.populationAtGeneration;
        for (std::size_t i = *h.start; i < *h.start + *h.period; ++i) {
            a.leastPopulation = std::min(a.leastPopulation, life::LiveCellCount(h.states[i]));
            a.greatestPopulation = std::max(a.greatestPopulation, life::LiveCellCount(h.states[i]));
        }
        a.verdict = a.period > 1                    ? life::Verdict::Cycles
                    : a.populationAtGeneration == 0 ? life::Verdict::DiesOut
                                                    : life::Verdict::Freezes;
        return a;
    }
    a.verdict = life::Verdict::NoRepeat;
    a.generation = max;
    a.populationAtGeneration = life::LiveCellCount(StateAt(h, max));
    a.leastPopulation = a.greatestPopulation = a.startPopulation;
    for (std::uint64_t i = 0; i <= max; ++i) {
        const int population = life::LiveCellCount(StateAt(h, i));
        a.leastPopulation = std::min(a.leastPopulation, population);
        a.greatestPopulation = std::max(a.greatestPopulation, population);
    }
    return a;
}

struct VerdictCase {
    const char* name;
    life::RuleValues rules;
    const char* cells;
    std::uint64_t max;
    life::Verdict verdict;
    std::uint64_t generation, period;
};

void PrintTo(const VerdictCase& t, std::ostream* out) {
    *out << t.name;
}

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, AreThoseOfThePlainRun) {
    const VerdictCase& t = GetParam();
    const life::TCellField field = FieldOf(t.cells);
    const life::FieldAnalysis a = life::AnalyseField(field, t.rules, t.max);
    EXPECT_EQ(life::VerdictName(a.verdict), life::VerdictName(t.verdict));
    EXPECT_EQ(a.generation, t.generation);
    EXPECT_EQ(a.period, t.period);
    const life::FieldAnalysis expected =
        ReferenceAnalysis(PlainHistory(field, t.rules, 5000), t.max);
    EXPECT_EQ(a, expected);
    EXPECT_EQ(life::detail::AnalyseField(field, life::MakeRuleTable(t.rules), t.max, nullptr, 0),
              expected);
    EXPECT_EQ(life::detail::AnalyseFieldByKeys(field, life::MakeRuleTable(t.rules), t.max, nullptr,
                                               {life::detail::RepeatKeys::Digests}),
              expected);
    EXPECT_EQ(life::AnalyseField(field, life::MakeRuleTable(t.rules), t.max, nullptr,
                                 [](const life::AdvanceProgress&) { return true; }),
              expected);
}

using life::Verdict;
constexpr life::RuleValues Default{3, 3, 2};

INSTANTIATE_TEST_SUITE_P(
    SmallFields, Verdicts,
    ::testing::Values(
        VerdictCase{"Empty", Default, "", 1000, Verdict::DiesOut, 0, 1},
        VerdictCase{"OneCell", Default, "20 20", 1000, Verdict::DiesOut, 1, 1},
        VerdictCase{"Pair", Default, "10 10, 10 12", 1000, Verdict::Cycles, 0, 2},
        // Seen only when the last state is checked against the ones after it.
        VerdictCase{"PairWithinItsPeriod", Default, "10 10, 10 12", 2, Verdict::Cycles, 0, 2},
        VerdictCase{"PairBeyondG", Default, "10 10, 10 12", 1, Verdict::NoRepeat, 1, 0},
        VerdictCase{"Triangle", Default, "10 10, 10 11, 10 12", 1000, Verdict::Cycles, 0, 2},
        VerdictCase{
            "StillTriangle", {2, 3, 3}, "26 44, 26 45, 26 46", 1000, Verdict::Freezes, 0, 1},
        VerdictCase{"FreezesLater",
                    {2, 4, 3},
                    "20 40, 20 44, 21 40, 21 41, 21 44",
                    1000,
                    Verdict::Freezes,
                    3,
                    1},
        // The interior fills at once; then it stays, or it empties and fills again.
        VerdictCase{"BornCountZeroFills", {1, 6, 0}, "", 1000, Verdict::Freezes, 1, 1},
        VerdictCase{"BornCountZeroBlinks", {3, 2, 0}, "", 1000, Verdict::Cycles, 0, 2},
        VerdictCase{"MinAboveMax", {3, 2, 2}, "10 10, 10 11, 10 12", 1000, Verdict::Cycles, 0, 2},
        VerdictCase{"MinAboveMaxNoBirth", {3, 2, 7}, "10 10, 10 11", 1000, Verdict::DiesOut, 1, 1},
        VerdictCase{"BorderPair", Default, "1 10, 2 10", 1000, Verdict::DiesOut, 3, 1},
        // Things that move: populations that repeat long before the states
        // do, so that the run told as it goes starts again by digests.
        VerdictCase{"MovingThingsMisleadThePopulations",
                    {2, 3, 1},
                    "26 67, 27 61, 27 62, 28 61, 30 62, 30 64",
                    5000,
                    Verdict::Cycles,
                    110,
                    2520},
        VerdictCase{"BorderOnly",
                    {0, 6, 7},
                    "1 1, 60 135, 1 135, 60 1, 30 2, 30 134",
                    1000,
                    Verdict::DiesOut,
                    1,
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalyseField, GivesThePopulations) {
    // The pair and its partner, two cells each; one cell dies out at once.
    const life::FieldAnalysis pair = life::AnalyseField(FieldOf("10 10, 10 12"), Default, 10);
    EXPECT_EQ(pair.startPopulation, 2);
    EXPECT_EQ(pair.populationAtGeneration, 2);
    EXPECT_EQ(pair.leastPopulation, 2);
    EXPECT_EQ(pair.greatestPopulation, 2);
    const life::FieldAnalysis still =
        life::AnalyseField(FieldOf("20 40, 20 44, 21 40, 21 41, 21 44"), {2, 4, 3}, 10);
    EXPECT_EQ(still.startPopulation, 5);
    EXPECT_EQ(still.populationAtGeneration, 6);
    EXPECT_EQ(still.leastPopulation, 6);
    EXPECT_EQ(still.greatestPopulation, 6);
    const life::FieldAnalysis full = life::AnalyseField(life::TCellField{}, {1, 6, 0}, 10);
    EXPECT_EQ(full.populationAtGeneration, 58 * 131);
}

life::TCellField RandomSoup(std::mt19937& random) {
    life::TCellField field;
    const unsigned density = 1 + random() % 6;  // 1/7 .. 6/7 alive
    for (auto& b : field.bytes) b = random() % 7 < density ? 1 : 0;
    return field;
}

life::RuleValues RandomRules(std::mt19937& random) {
    return {int(random() % 7), int(random() % 7), int(random() % 7)};
}

// Random fields and rules from the whole range 0..6, N at and around the
// edges of the transient and the cycle, and far beyond.
TEST(AdvanceGenerations, EqualsThePlainRunAroundTheCycleAndFarBeyond) {
    std::mt19937 random(2026);
    int checked = 0;
    for (int trial = 0; trial < 120 && checked < 40; ++trial) {
        const life::RuleValues rules = RandomRules(random);
        const life::TCellField field = RandomSoup(random);
        const History h = PlainHistory(field, rules, 1500);
        if (!h.start) continue;
        ++checked;
        const std::uint64_t g = *h.start, p = *h.period;
        const std::uint64_t ns[] = {0,         1,     g ? g - 1 : 0, g,
                                    g + p - 1, g + p, g + 7 * p + 3, 1'000'000'000'000'000'000ull,
                                    ~0ull};
        for (const std::uint64_t n : ns) {
            life::TCellField advanced = field;
            life::AdvanceGenerations(advanced, n, rules);
            ASSERT_EQ(advanced, StateAt(h, n))
                << "rules " << rules.continueLifeMin << " " << rules.continueLifeMax << " "
                << rules.bornCount << ", g " << g << ", p " << p << ", n " << n;
        }
        // The verdict right at the edge of G, and well beyond it.
        // Both ways of telling a run without a repeat: by digests, and by
        // following the last state.
        for (const std::uint64_t max : {g + p - 1, g + p, g + 3 * p + 100}) {
            const life::FieldAnalysis expected = ReferenceAnalysis(h, max);
            life::TCellField reached;
            ASSERT_EQ(life::AnalyseField(field, rules, max, &reached), expected)
                << "trial " << trial << ", G " << max;
            ASSERT_EQ(reached, StateAt(h, expected.generation));
            ASSERT_EQ(
                life::detail::AnalyseField(field, life::MakeRuleTable(rules), max, nullptr, 0),
                expected)
                << "trial " << trial << ", G " << max;
            ASSERT_EQ(
                life::detail::AnalyseFieldByKeys(field, life::MakeRuleTable(rules), max, &reached,
                                                 {life::detail::RepeatKeys::Digests}),
                expected)
                << "trial " << trial << ", G " << max;
            ASSERT_EQ(reached, StateAt(h, expected.generation));
        }
    }
    EXPECT_GE(checked, 20);
}

TEST(AdvanceGenerations, UnderPassedRulesLeavesTheProcessWideOnesAlone) {
    RulesGuard guard(3, 3, 2);
    life::TCellField field;
    life::RandomField(field);
    life::TCellField stepped = field;
    {
        RulesGuard other(2, 4, 1);
        for (int i = 0; i < 300; ++i) life::NextGeneration(stepped);
    }
    life::AdvanceGenerations(field, 300, {2, 4, 1});
    EXPECT_EQ(field, stepped);
    EXPECT_EQ(life::CurrentRules(), (life::RuleValues{3, 3, 2}));
}

TEST(AdvanceGenerations, StepsAFieldThatNeverRepeatsLikeThePlainRun) {
    // The first random field under 2 2 2 does not repeat for a long time.
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    life::RowBits bits, plain;
    life::PackRows(field, bits);
    plain = bits;
    const life::RuleTable rules = life::MakeRuleTable({2, 2, 2});
    life::FastForwardRows(bits, 20000, rules);
    life::StepRowsRepeatedly(plain, 20000, rules);
    EXPECT_EQ(bits, plain);
}

// Told along the way while no repeat is known, and stopped on request with the field as it was.
TEST(AdvanceGenerations, ReportsProgressAndStopsWhenAsked) {
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    life::RowBits start, bits, plain;
    life::PackRows(field, start);
    bits = plain = start;
    const life::RuleTable rules = life::MakeRuleTable({2, 2, 2});
    std::vector<life::AdvanceProgress> reports;
    EXPECT_TRUE(life::FastForwardRows(bits, 200000, rules, [&](const life::AdvanceProgress& p) {
        reports.push_back(p);
        return true;
    }));
    life::StepRowsRepeatedly(plain, 200000, rules);
    EXPECT_EQ(bits, plain);
    ASSERT_EQ(reports.size(), 3u);  // at 2^16, 2^17 and 3 * 2^16 steps
    EXPECT_EQ(reports[1].done, 131072u);
    EXPECT_EQ(reports[1].left, 200000u - 131072u);
    EXPECT_FALSE(reports[1].repeated);

    bits = start;
    int calls = 0;
    EXPECT_FALSE(life::FastForwardRows(bits, 1'000'000'000'000'000'000, rules,
                                       [&](const life::AdvanceProgress&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bits, start);
}

// An analysis told along the way, both ways (as it goes up to 2^21, by whole
// states beyond), and stopped on request telling nothing.
TEST(AnalyseField, ReportsProgressAndStopsWhenAsked) {
    RulesGuard guard;
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);  // under 2 2 2 no repeat for a long time
    const life::RuleTable rules = life::MakeRuleTable({2, 2, 2});
    for (const std::uint64_t max : {200'000u, 2'500'000u}) {
        SCOPED_TRACE(max);
        std::vector<life::AdvanceProgress> reports;
        life::TCellField reached, plainReached;
        const auto told =
            life::AnalyseField(field, rules, max, &reached, [&](const life::AdvanceProgress& p) {
                reports.push_back(p);
                return true;
            });
        ASSERT_TRUE(told);
        EXPECT_EQ(*told, life::AnalyseField(field, rules, max, &plainReached));
        EXPECT_EQ(reached, plainReached);
        ASSERT_GE(reports.size(), 3u);
        // Every 2^16 steps, of at most G steps told as it goes, else 2G.
        const std::uint64_t most = max <= (1u << 21) ? max : 2 * max;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].done, (i + 1) << 16);
            EXPECT_EQ(reports[i].done + reports[i].left, most);
        }

        int calls = 0;
        life::TCellField untouched;
        EXPECT_FALSE(life::AnalyseField(field, rules, max, &untouched,
                                        [&](const life::AdvanceProgress&) { return ++calls < 2; }));
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(untouched, life::TCellField{});
        // The stopped report is gone: a plain analysis tells nobody.
        life::AnalyseField(field, rules, 100'000);
        EXPECT_EQ(calls, 2);
    }
}

TEST(TraceGenerations, CountsLiveBornAndDiedCells) {
    std::mt19937 random(5);
    const life::RuleValues rules{2, 4, 2};
    const life::TCellField field = RandomSoup(random);
    const History h = PlainHistory(field, rules, 40);
    ASSERT_TRUE(h.states.size() > 30 || h.start);
    std::vector<life::GenerationCounts> seen;
    life::TraceGenerations(field, rules, 30,
                           [&](const life::GenerationCounts& c) { seen.push_back(c); });
    ASSERT_EQ(seen.size(), 31u);
    for (std::size_t n = 0; n <= 30; ++n) {
        int born = 0, died = 0;
        for (std::size_t i = 0; n > 0 && i < field.bytes.size(); ++i) {
            born += StateAt(h, n - 1).bytes[i] == 0 && StateAt(h, n).bytes[i] != 0;
            died += StateAt(h, n - 1).bytes[i] != 0 && StateAt(h, n).bytes[i] == 0;
        }
        EXPECT_EQ(seen[n].generation, n);
        EXPECT_EQ(seen[n].live, life::LiveCellCount(StateAt(h, n))) << n;
        EXPECT_EQ(seen[n].born, born) << n;
        EXPECT_EQ(seen[n].died, died) << n;
    }
}

}  // namespace

namespace {

// The count of the row bits, on whatever path the processor takes, follows
// every cell of the field.
TEST(LiveCellCount, CountsEveryCellOfTheRows) {
    std::mt19937 random(11);
    const life::TCellField field = RandomSoup(random);
    life::RowBits bits;
    life::PackRows(field, bits);
    EXPECT_EQ(life::LiveCellCount(bits), life::LiveCellCount(field));
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            life::RowBits flipped = bits;
            flipped.Row(r) ^= std::uint64_t{1} << (c - 1);
            ASSERT_EQ(life::LiveCellCount(flipped),
                      life::LiveCellCount(field) + (field(c, r) ? -1 : 1))
                << c << " " << r;
        }
}

}  // namespace
