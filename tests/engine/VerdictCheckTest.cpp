// Every verdict of the fast analysis and of the census against a plain exact
// search on whole states, over many fields and rules, and the digest that
// finds their candidates. How many fields: the environment variables below,
// which the sanitizer build and scripts/check-verdicts set.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Life.h"
#include "RowBits.h"
#include "Trajectory.h"

namespace {

// The number in the environment variable `name`, else `fallback`.
std::uint64_t Setting(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

life::TCellField NthField(std::uint64_t nth) {
    std::uint32_t seed = life::SeedOfRandomField(nth);
    life::TCellField field;
    life::RandomField(field, seed);
    return field;
}

life::RowBits Packed(const life::TCellField& field) {
    life::RowBits bits;
    life::PackRows(field, bits);
    return bits;
}

life::RowBits Stepped(const life::RowBits& from, const life::RuleTable& rule) {
    life::RowBits to;
    life::StepRows(from, to, rule);
    return to;
}

struct PlainVerdict {
    life::FieldAnalysis analysis;
    life::RowBits reached;  // the state at g, or at G when nothing repeats
};

// The plain exact search, written out here on its own, on whole states.
// Brent's method up to G: its tortoise waits at generation 2^k - 1 while the
// hare goes 2^k further, and the first meeting is at the least period p. The
// hare passes every generation, so it also gives the populations up to G and
// the state at G. When they have not met by G, the run repeats within G only
// if the state at G comes back within G steps. g is found by two runs p apart.
PlainVerdict PlainSearch(const life::RowBits& start, const life::RuleTable& rule,
                         std::uint64_t max) {
    PlainVerdict plain;
    life::FieldAnalysis& a = plain.analysis;
    a.maxGenerations = max;
    a.startPopulation = life::LiveCellCount(start);
    int least = a.startPopulation, greatest = a.startPopulation;
    life::RowBits tortoise = start, hare = start;
    std::uint64_t power = 1, period = 0;
    for (std::uint64_t n = 1; n <= max && !period; ++n) {
        hare = Stepped(hare, rule);
        least = std::min(least, life::LiveCellCount(hare));
        greatest = std::max(greatest, life::LiveCellCount(hare));
        if (hare == tortoise) {
            period = n - (power - 1);
        } else if (n - (power - 1) == power) {
            tortoise = hare;
            power *= 2;
        }
    }
    if (!period) {
        life::RowBits onward = hare;
        for (std::uint64_t q = 1; q <= max && !period; ++q) {
            onward = Stepped(onward, rule);
            if (onward == hare) period = q;
        }
    }
    std::uint64_t g = 0;
    bool repeats = period != 0;
    if (repeats) {
        life::RowBits early = start, late = start;
        for (std::uint64_t i = 0; i < period; ++i) late = Stepped(late, rule);
        for (; !(early == late) && g + period <= max; ++g) {
            early = Stepped(early, rule);
            late = Stepped(late, rule);
        }
        repeats = g + period <= max;
        plain.reached = early;
    }
    if (!repeats) {
        a.verdict = life::Verdict::NoRepeat;
        a.generation = max;
        a.populationAtGeneration = life::LiveCellCount(hare);
        a.leastPopulation = least;
        a.greatestPopulation = greatest;
        plain.reached = hare;
        return plain;
    }
    a.generation = g;
    a.period = period;
    a.populationAtGeneration = life::LiveCellCount(plain.reached);
    a.leastPopulation = a.greatestPopulation = a.populationAtGeneration;
    life::RowBits phase = plain.reached;
    for (std::uint64_t i = 1; i < period; ++i) {
        phase = Stepped(phase, rule);
        a.leastPopulation = std::min(a.leastPopulation, life::LiveCellCount(phase));
        a.greatestPopulation = std::max(a.greatestPopulation, life::LiveCellCount(phase));
    }
    a.verdict = period > 1                      ? life::Verdict::Cycles
                : a.populationAtGeneration == 0 ? life::Verdict::DiesOut
                                                : life::Verdict::Freezes;
    return plain;
}

std::string Describe(const life::FieldAnalysis& a) {
    return life::VerdictName(a.verdict) + " g " + std::to_string(a.generation) + " p " +
           std::to_string(a.period) + " at g " + std::to_string(a.populationAtGeneration) +
           " least " + std::to_string(a.leastPopulation) + " greatest " +
           std::to_string(a.greatestPopulation);
}

struct Pair {
    std::uint64_t nth;
    life::RuleTable rule;
    std::uint64_t max;
};

// The pairs where the fast analysis (and the field it reaches) differs from
// the plain search, one line each; the work shared by `threads` threads.
std::vector<std::string> Differences(const std::vector<Pair>& pairs, unsigned threads) {
    std::vector<std::vector<std::string>> found(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (std::size_t i = t; i < pairs.size(); i += threads) {
                const Pair& pair = pairs[i];
                const life::TCellField field = NthField(pair.nth);
                life::TCellField reached;
                const life::FieldAnalysis fast =
                    life::AnalyseField(field, pair.rule, pair.max, &reached);
                const PlainVerdict plain = PlainSearch(Packed(field), pair.rule, pair.max);
                if (!(fast == plain.analysis) || !(Packed(reached) == plain.reached))
                    found[t].push_back("field " + std::to_string(pair.nth) + " " +
                                       life::FormatGollyRule(pair.rule) + " G " +
                                       std::to_string(pair.max) + ": " + Describe(fast) +
                                       ", plainly " + Describe(plain.analysis));
            }
        });
    for (std::thread& thread : pool) thread.join();
    std::vector<std::string> all;
    for (const auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

unsigned Threads() {
    return static_cast<unsigned>(std::max<std::uint64_t>(1, Setting("TAMBRIS_VERDICT_THREADS", 1)));
}

// A rule of the kind with any birth and survival counts, B0 included.
life::RuleTable RandomRule(std::mt19937_64& random) {
    return {static_cast<std::uint8_t>(random() & life::AllCounts),
            static_cast<std::uint8_t>(random() & life::AllCounts)};
}

struct Family {
    const char* name;
    const char* rule;  // nullptr: a random rule for each field
    std::uint64_t fields, max;
    const char *fieldsSetting, *maxSetting;
};

void PrintTo(const Family& f, std::ostream* out) {
    *out << f.name;
}

class FastAnalysis : public ::testing::TestWithParam<Family> {};

// The rules where wrong verdicts showed, and random rules of every kind
// (most of which never repeat, so a smaller G).
TEST_P(FastAnalysis, AgreesWithThePlainSearch) {
    const Family& family = GetParam();
    const std::uint64_t first = Setting("TAMBRIS_VERDICT_FIRST", 1);
    const std::uint64_t count = Setting(family.fieldsSetting, family.fields);
    const std::uint64_t max = Setting(family.maxSetting, family.max);
    std::mt19937_64 random(first);
    std::vector<Pair> pairs;
    for (std::uint64_t nth = first; nth < first + count; ++nth)
        pairs.push_back(
            {nth, family.rule ? life::ParseGollyRule(family.rule) : RandomRule(random), max});
    const std::vector<std::string> differences = Differences(pairs, Threads());
    for (std::size_t i = 0; i < std::min<std::size_t>(differences.size(), 20); ++i)
        ADD_FAILURE() << differences[i];
    EXPECT_EQ(differences.size(), 0u) << "of " << pairs.size() << " fields";
}

// Under 3 5 2 most fields do not repeat for long, which the plain search pays
// for three times over: a smaller G there.
INSTANTIATE_TEST_SUITE_P(FirstFields, FastAnalysis,
                         ::testing::Values(Family{"Rules232", "B2/S23H", 6000, 100'000,
                                                  "TAMBRIS_VERDICT_FIELDS", "TAMBRIS_VERDICT_MAX"},
                                           Family{"Rules352", "B2/S345H", 2000, 10'000,
                                                  "TAMBRIS_VERDICT_FIELDS", "TAMBRIS_VERDICT_MAX"},
                                           Family{"RandomRules", nullptr, 3000, 3000,
                                                  "TAMBRIS_VERDICT_RANDOM_RULES",
                                                  "TAMBRIS_VERDICT_RANDOM_MAX"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FixedCase {
    const char* name;
    std::uint64_t nth;
    const char* rule;
    std::uint64_t max;
    std::uint64_t generation, period;
};

void PrintTo(const FixedCase& c, std::ostream* out) {
    *out << c.name;
}

class FixedCases : public ::testing::TestWithParam<FixedCase> {};

// Fields that were once told "no repeat" with zero populations, and a field
// whose populations mislead, told by every way there is.
TEST_P(FixedCases, CycleAsThePlainSearchFinds) {
    const FixedCase& c = GetParam();
    const life::TCellField field = NthField(c.nth);
    const life::RuleTable rule = life::ParseGollyRule(c.rule);
    const PlainVerdict plain = PlainSearch(Packed(field), rule, c.max);
    EXPECT_EQ(plain.analysis.verdict, life::Verdict::Cycles);
    EXPECT_EQ(plain.analysis.generation, c.generation);
    EXPECT_EQ(plain.analysis.period, c.period);
    using K = life::detail::RepeatKeys;
    life::TCellField reached;
    EXPECT_EQ(life::AnalyseField(field, rule, c.max, &reached), plain.analysis);
    EXPECT_EQ(Packed(reached), plain.reached);
    EXPECT_EQ(life::detail::AnalyseFieldByKeys(field, rule, c.max, &reached, {K::Digests}),
              plain.analysis);
    EXPECT_EQ(Packed(reached), plain.reached);
    // Populations alone, falling back to the whole states when they mislead.
    EXPECT_EQ(life::detail::AnalyseFieldByKeys(field, rule, c.max, &reached, {K::Populations}),
              plain.analysis);
    EXPECT_EQ(Packed(reached), plain.reached);
    EXPECT_EQ(life::detail::AnalyseFieldByKeys(field, rule, c.max, &reached, {}), plain.analysis);
    EXPECT_EQ(Packed(reached), plain.reached);
    // Right at the edge of G, and just beyond it.
    const std::uint64_t edge = c.generation + c.period;
    EXPECT_EQ(life::AnalyseField(field, rule, edge),
              PlainSearch(Packed(field), rule, edge).analysis);
    const life::FieldAnalysis shorter = life::AnalyseField(field, rule, edge - 1, &reached);
    EXPECT_EQ(shorter, PlainSearch(Packed(field), rule, edge - 1).analysis);
    EXPECT_EQ(shorter.verdict, life::Verdict::NoRepeat);
}

INSTANTIATE_TEST_SUITE_P(
    OnceWrong, FixedCases,
    ::testing::Values(FixedCase{"Field274Rules232", 274, "B2/S23H", 1'000'000, 265, 420},
                      FixedCase{"Field869Rules232", 869, "B2/S23H", 1'000'000, 247, 21420},
                      FixedCase{"Field869Rules232AtCensusG", 869, "B2/S23H", 100'000, 247, 21420}),
    [](const auto& info) { return std::string(info.param.name); });

// The census of a range of soups: the soups with no repeat and the records of
// the transients and periods, against the plain search of each soup.
struct CensusRange {
    const char* name;
    const char* rule;
    std::uint64_t soups, max;
};

void PrintTo(const CensusRange& c, std::ostream* out) {
    *out << c.name;
}

class CensusTotals : public ::testing::TestWithParam<CensusRange> {};

TEST_P(CensusTotals, AgreeWithThePlainSearch) {
    const CensusRange& c = GetParam();
    const std::uint64_t soups = Setting("TAMBRIS_VERDICT_CENSUS_SOUPS", c.soups);
    const life::RuleTable rule = life::ParseGollyRule(c.rule);
    life::SoupCensus census(rule, c.max);
    std::uint64_t noRepeat = 0;
    life::CensusRecord transient, period;
    for (std::uint64_t k = 1; k <= soups; ++k) {
        const life::TCellField soup = NthField(k);
        const std::uint64_t before = census.Table().noRepeat;
        census.Take(soup, k);
        const life::FieldAnalysis plain = PlainSearch(Packed(soup), rule, c.max).analysis;
        const bool repeats = plain.verdict != life::Verdict::NoRepeat;
        ASSERT_EQ(census.Table().noRepeat - before, repeats ? 0u : 1u) << "soup " << k;
        if (!repeats) {
            ++noRepeat;
            continue;
        }
        transient.Add(plain.generation, k);
        period.Add(plain.period, k);
    }
    const life::CensusTable& table = census.Table();
    EXPECT_EQ(table.soups, soups);
    EXPECT_EQ(table.noRepeat, noRepeat);
    EXPECT_EQ(table.longestTransient, transient);
    EXPECT_EQ(table.longestPeriod, period);
}

INSTANTIATE_TEST_SUITE_P(FirstSoups, CensusTotals,
                         ::testing::Values(CensusRange{"Rules232", "B2/S23H", 2000, 100'000},
                                           CensusRange{"Rules352", "B2/S345H", 300, 10'000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CensusTotals, RefuseBirthOnZero) {
    EXPECT_THROW(life::SoupCensus(life::ParseGollyRule("B0/S0123456H"), 3000),
                 std::invalid_argument);
    EXPECT_THROW(life::SoupCensus(life::ParseGollyRule("B03/S2H"), 3000), std::invalid_argument);
    EXPECT_NO_THROW(life::SoupCensus(life::ParseGollyRule("B3/S0H"), 3000));
}

// ---- the digest ------------------------------------------------------------

// Each single-cell change of a random state, in every column and row (the
// last ones included), changes the digest, and each bit of the digest about
// half of the time: every cell reaches every bit.
TEST(StateDigest, EveryCellReachesEveryBit) {
    for (const std::uint64_t nth : {1u, 2u}) {
        const life::RowBits bits = Packed(NthField(nth));
        const std::uint64_t digest = life::StateDigest(bits);
        std::vector<int> flips(64, 0);
        int changes = 0;
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r) {
                life::RowBits flipped = bits;
                flipped.Row(r) ^= std::uint64_t{1} << (c - 1);
                const std::uint64_t other = life::StateDigest(flipped);
                ASSERT_NE(other, digest) << "cell " << c << " " << r;
                for (int b = 0; b < 64; ++b) flips[b] += (other ^ digest) >> b & 1;
                ++changes;
            }
        // Binomial: the standard deviation is 0.56 % of the changes here.
        for (int b = 0; b < 64; ++b) {
            EXPECT_GT(flips[b], changes * 45 / 100) << "bit " << b;
            EXPECT_LT(flips[b], changes * 55 / 100) << "bit " << b;
        }
    }
    // The empty field and the one live cell at the last column and row, and at the first.
    life::RowBits empty{}, last{}, first{};
    last.Row(life::CellRows) = std::uint64_t{1} << (life::CellCols - 1);
    first.Row(1) = 1;
    EXPECT_NE(life::StateDigest(empty), life::StateDigest(last));
    EXPECT_NE(life::StateDigest(empty), life::StateDigest(first));
    EXPECT_NE(life::StateDigest(first), life::StateDigest(last));
}

// The same cell in two places, in columns near the last and in rows apart:
// the pairs an upward-carrying digest confused (states 872 and 2132 of field
// 869 under 2 3 2 differ only at (58,130) and (58,131)).
TEST(StateDigest, TellsApartNeighbouringCellsAndTheOnceConfusedStates) {
    std::unordered_set<std::uint64_t> seen;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            life::RowBits one{};
            one.Row(r) = std::uint64_t{1} << (c - 1);
            ASSERT_TRUE(seen.insert(life::StateDigest(one)).second) << c << " " << r;
        }
    const life::RuleTable rule = life::ParseGollyRule("B2/S23H");
    life::RowBits state = Packed(NthField(869));
    std::vector<life::RowBits> states;
    for (int n = 0; n <= 2132; ++n, state = Stepped(state, rule))
        if (n == 872 || n == 2132) states.push_back(state);
    ASSERT_EQ(states.size(), 2u);
    ASSERT_FALSE(states[0] == states[1]);
    EXPECT_NE(life::StateDigest(states[0]), life::StateDigest(states[1]));
}

// All the distinct states of a long run up to its first repeat have distinct
// digests (a clash among 21,667 states would be a 1 in 10^10 chance).
TEST(StateDigest, NoClashAlongALongRun) {
    const life::RuleTable rule = life::ParseGollyRule("B2/S23H");
    life::RowBits state = Packed(NthField(869));
    std::unordered_set<std::uint64_t> seen;
    for (int n = 0; n < 247 + 21420; ++n, state = Stepped(state, rule))
        ASSERT_TRUE(seen.insert(life::StateDigest(state)).second) << "generation " << n;
    EXPECT_TRUE(seen.count(life::StateDigest(state)));  // generation g + p is generation g
}

}  // namespace
