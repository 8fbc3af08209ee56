#include "Analysis.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "RowBits.h"
#include "Trajectory.h"

namespace life {

namespace {

using detail::RepeatKeys;

struct PopulationRange {
    int least, greatest;
    void Add(int population) {
        least = std::min(least, population);
        greatest = std::max(greatest, population);
    }
};

// Up to this G a run is told by its first repeat as it happens (a few
// bytes kept per generation, see ExactRun); beyond it, Brent's method and a
// few states.
constexpr std::uint64_t MostDigests = std::uint64_t{1} << 21;

// Where an analysis that reports its progress has come, for the steps below
// to tell without carrying it through every call; one per thread.
struct Reporter {
    const std::function<bool(const AdvanceProgress&)>& report;
    std::uint64_t done = 0, most = 0;
};
thread_local Reporter* reporter = nullptr;
struct Stopped {};  // the report asked to stop

// After `steps` more steps: tells the reporter, if any, each 2^16 steps.
inline void Made(std::uint64_t steps = 1) {
    if (!reporter) return;
    const std::uint64_t before = reporter->done;
    reporter->done += steps;
    if (before >> 16 == reporter->done >> 16) return;
    const AdvanceProgress progress{
        reporter->done, reporter->most - std::min(reporter->most, reporter->done), false};
    if (!reporter->report(progress)) throw Stopped{};
}

// The run told as it goes, in g + p steps and a few more: every generation's
// population is kept, and the first repeat is found in a table of the
// generations by a key that equal states share; a candidate is checked in
// full against states stepped again from checkpoints. The key is first the
// populations of the next few generations, which costs nothing beside the
// count; a run whose populations repeat where its states do not (a pattern
// that moves) starts again keyed by digests of the states. A run that gives
// up tells nothing: the caller falls back to another way.
class ExactRun {
  public:
    ExactRun(const RowBits& start, const RuleTable& rule, std::uint64_t limit, RepeatKeys keys)
        : rule_(rule), limit_(limit), keys_(keys) {
        // The memory of the run before on this thread serves again: a new
        // allocation of that size would cost more than the steps.
        populations_.clear();
        digests_.clear();
        checkpoints_.clear();
        slots_.clear();
        Remember(start);
    }

    // False, leaving `result` and `reached` alone, when the keys mislead too
    // often: the run must be told another way.
    bool Run(FieldAnalysis& result, TCellField* reached);

  private:
    // Populations per key: the run goes on this many generations beyond a
    // repeat, or beyond G, to know the keys of its last generations.
    static constexpr std::uint64_t Window = 16;
    static constexpr std::uint64_t CheckpointEvery = 256;
    // Equal keys over unequal states allowed before giving up.
    static constexpr int MostFalseCandidates = 4;

    void Remember(const RowBits& state) {
        const std::uint64_t n = populations_.size();
        if (n % CheckpointEvery == 0) checkpoints_.push_back(state);
        populations_.push_back(static_cast<std::uint16_t>(LiveCellCount(state)));
        if (keys_ == RepeatKeys::Digests) digests_.push_back(StateDigest(state));
    }

    RowBits StateAt(std::uint64_t n) const {
        RowsRun run(checkpoints_[n / CheckpointEvery], rule_);
        run.Step(n % CheckpointEvery);
        return run.State();
    }

    // For populations, a polynomial over the window, so that the next key
    // follows from the one before (see NextKey); spread by the slot.
    std::uint64_t Key(std::uint64_t n) const {
        if (keys_ == RepeatKeys::Digests) return digests_[n];
        std::uint64_t h = 0;
        for (std::uint64_t i = 0; i < Window; ++i) h = h * KeyBase + populations_[n + i];
        return h;
    }
    std::uint64_t NextKey(std::uint64_t key, std::uint64_t n) const {
        if (keys_ == RepeatKeys::Digests) return digests_[n + 1];
        return (key - populations_[n] * LastPower) * KeyBase + populations_[n + Window];
    }
    static constexpr std::uint64_t KeyBase = 0x100000001B3ull;
    static constexpr std::uint64_t LastPower = [] {
        std::uint64_t power = 1;
        for (std::uint64_t i = 1; i < Window; ++i) power *= KeyBase;
        return power;
    }();

    bool SameKey(std::uint64_t m, std::uint64_t n) const {
        if (keys_ == RepeatKeys::Digests) return digests_[m] == digests_[n];
        return std::equal(populations_.begin() + m, populations_.begin() + m + Window,
                          populations_.begin() + n);
    }

    std::size_t Slot(std::uint64_t key) const {
        return (key * 0x9E3779B97F4A7C15ull) >> (64 - slotBits_);
    }
    // A slot holds generation + 1 and ten more bits of its key, so that a
    // look-up passes over the generations of other keys without reading
    // their populations.
    static constexpr int GenerationBits = 22;
    static constexpr std::uint32_t GenerationMask = (1u << GenerationBits) - 1;
    static_assert(MostDigests + Window + 1 <= GenerationMask);
    static std::uint32_t Tag(std::uint64_t key) {
        return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 8) & 0x3FF;
    }

    void Insert(std::uint64_t n, std::uint64_t key) {
        if (2 * (++stored_) > slots_.size()) {
            slotBits_ = slots_.empty() ? 10 : slotBits_ + 1;
            std::vector<std::uint32_t>& old = Scratch().oldSlots;
            old.assign(std::size_t{1} << slotBits_, 0);
            old.swap(slots_);
            for (const std::uint32_t s : old)
                if (s) Place((s & GenerationMask) - 1, Key((s & GenerationMask) - 1));
        }
        Place(n, key);
    }
    void Place(std::uint64_t n, std::uint64_t key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Slot(key);
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = Tag(key) << GenerationBits | static_cast<std::uint32_t>(n + 1);
    }

    // The earlier generation whose state generation n repeats, if any.
    std::optional<std::uint64_t> EarlierSame(std::uint64_t n, std::uint64_t key,
                                             int& falseCandidates) const {
        if (slots_.empty()) return std::nullopt;
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = Tag(key);
        for (std::size_t i = Slot(key); slots_[i]; i = (i + 1) & mask) {
            if (slots_[i] >> GenerationBits != tag) continue;
            const std::uint64_t m = (slots_[i] & GenerationMask) - 1;
            if (SameKey(m, n)) {
                if (SameState(m, n)) return m;
                ++falseCandidates;
            }
        }
        return std::nullopt;
    }

    bool SameState(std::uint64_t m, std::uint64_t n) const { return StateAt(m) == StateAt(n); }

    struct Memory {
        std::vector<std::uint16_t> populations;
        std::vector<std::uint64_t> digests;
        std::vector<RowBits> checkpoints;
        std::vector<std::uint32_t> slots, oldSlots;
    };
    static Memory& Scratch() {
        thread_local Memory memory;
        return memory;
    }

    RuleTable rule_;
    std::uint64_t limit_;
    RepeatKeys keys_;
    // Generation n's population at n; its digest at n when keyed by digests;
    // generation k * CheckpointEvery at k; the table's slots (see Tag, 0 for none).
    std::vector<std::uint16_t>& populations_ = Scratch().populations;
    std::vector<std::uint64_t>& digests_ = Scratch().digests;
    std::vector<RowBits>& checkpoints_ = Scratch().checkpoints;
    std::vector<std::uint32_t>& slots_ = Scratch().slots;
    int slotBits_ = 0;
    std::size_t stored_ = 0;
};

bool ExactRun::Run(FieldAnalysis& result, TCellField* reached) {
    // Generation n's key needs the populations up to n + lag; the run keeps
    // one generation ahead of that, so that the next key's slot is fetched
    // from memory while this one is looked at.
    const std::uint64_t lag = keys_ == RepeatKeys::Digests ? 0 : Window - 1;
    RowsRun run(checkpoints_[0], rule_);
    int falseCandidates = 0;
    while (run.Generation() < lag) {
        run.Step();
        Made();
        Remember(run.State());
    }
    std::uint64_t key = Key(0), next = 0;
    for (std::uint64_t n = 0;; ++n, key = next) {
        run.Step();
        Made();
        Remember(run.State());
        next = NextKey(key, n);
#if defined(__GNUC__)
        if (!slots_.empty()) __builtin_prefetch(&slots_[Slot(next)]);
#endif
        if (const auto m = EarlierSame(n, key, falseCandidates)) {
            result.generation = *m;
            result.period = n - *m;
            const auto [least, greatest] =
                std::minmax_element(populations_.begin() + *m, populations_.begin() + n);
            result.populationAtGeneration = populations_[*m];
            result.leastPopulation = *least;
            result.greatestPopulation = *greatest;
            if (result.period >= 2)
                result.verdict = Verdict::Cycles;
            else
                result.verdict =
                    result.populationAtGeneration == 0 ? Verdict::DiesOut : Verdict::Freezes;
            if (reached) UnpackRows(StateAt(*m), *reached);
            return true;
        }
        if (falseCandidates > MostFalseCandidates) return false;
        if (n == limit_) break;
        Insert(n, key);
    }
    const auto [least, greatest] =
        std::minmax_element(populations_.begin(), populations_.begin() + limit_ + 1);
    result.verdict = Verdict::NoRepeat;
    result.generation = limit_;
    result.populationAtGeneration = populations_[limit_];
    result.leastPopulation = *least;
    result.greatestPopulation = *greatest;
    if (reached) UnpackRows(StateAt(limit_), *reached);
    return true;
}

// Beyond MostDigests, the run up to G: Brent's method sees most repeats on the way.
struct FirstPass {
    std::uint64_t period = 0;  // 0: none seen
    RowBits last;              // state G when none was seen
};

FirstPass RunToLimit(const RowBits& start, const RuleTable& rules, std::uint64_t limit,
                     PopulationRange& populations) {
    FirstPass pass;
    RowsRun run(start, rules);
    CycleWatch watch(start);
    while (run.Generation() < limit) {
        run.Step();
        Made();
        populations.Add(LiveCellCount(run.State()));
        if ((pass.period = watch.Observe(run.State())) != 0) return pass;
    }
    pass.last = run.State();
    return pass;
}

// The run repeats within G exactly when state G equals an earlier state j
// (state G then lies on the cycle, and G - j for the latest such j is the
// least period). Finds that period, or 0, following state G for G steps.
std::uint64_t PeriodEndingAtLimit(const RuleTable& rules, std::uint64_t limit,
                                  const FirstPass& pass) {
    RowsRun onward(pass.last, rules);
    while (onward.Generation() < limit) {
        onward.Step();
        Made();
        if (onward.State() == pass.last) return onward.Generation();
    }
    return 0;
}

// The plain exact search on whole states, in a few states of memory: Brent's
// method up to G, then the state at G followed for G steps.
FieldAnalysis WholeStatesAnalysis(const RowBits& start, const RuleTable& rules,
                                  std::uint64_t maxGenerations, TCellField* reached) {
    FieldAnalysis result;
    result.maxGenerations = maxGenerations;
    result.startPopulation = LiveCellCount(start);
    PopulationRange run{result.startPopulation, result.startPopulation};

    const FirstPass pass = RunToLimit(start, rules, maxGenerations, run);
    std::uint64_t period = pass.period;
    if (period == 0) period = PeriodEndingAtLimit(rules, maxGenerations, pass);

    std::uint64_t generation = 0;
    PopulationRange cycle{0, 0};
    RowBits atGeneration;
    if (period != 0) {
        // g: the first generation whose state comes back `period` steps later.
        RowsRun early(start, rules), late(start, rules);
        for (std::uint64_t left = period; left > 0;) {
            const std::uint64_t now = std::min<std::uint64_t>(left, 1 << 16);
            late.Step(now);
            Made(now);
            left -= now;
        }
        while (!(early.State() == late.State())) {
            early.Step();
            late.Step();
            Made(2);
        }
        generation = early.Generation();
        atGeneration = early.State();
        cycle = {LiveCellCount(atGeneration), LiveCellCount(atGeneration)};
        for (std::uint64_t i = 1; i < period; ++i) {
            early.Step();
            Made();
            cycle.Add(LiveCellCount(early.State()));
        }
    }

    if (period == 0 || generation + period > maxGenerations) {
        result.verdict = Verdict::NoRepeat;
        result.generation = maxGenerations;
        result.populationAtGeneration = LiveCellCount(pass.last);
        result.leastPopulation = run.least;
        result.greatestPopulation = run.greatest;
        if (reached) UnpackRows(pass.last, *reached);
        return result;
    }
    result.generation = generation;
    result.period = period;
    result.populationAtGeneration = LiveCellCount(atGeneration);
    result.leastPopulation = cycle.least;
    result.greatestPopulation = cycle.greatest;
    if (period >= 2)
        result.verdict = Verdict::Cycles;
    else
        result.verdict = result.populationAtGeneration == 0 ? Verdict::DiesOut : Verdict::Freezes;
    if (reached) UnpackRows(atGeneration, *reached);
    return result;
}

}  // namespace

std::string VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::DiesOut:
            return "dies out";
        case Verdict::Freezes:
            return "freezes";
        case Verdict::Cycles:
            return "cycles";
        case Verdict::NoRepeat:
            break;
    }
    return "no repeat";
}

FieldAnalysis AnalyseField(const TCellField& field, const RuleValues& rules,
                           std::uint64_t maxGenerations, TCellField* reached) {
    return detail::AnalyseField(field, MakeRuleTable(rules), maxGenerations, reached, MostDigests);
}

FieldAnalysis AnalyseField(const TCellField& field, const RuleTable& rule,
                           std::uint64_t maxGenerations, TCellField* reached) {
    return detail::AnalyseField(field, rule, maxGenerations, reached, MostDigests);
}

std::optional<FieldAnalysis> AnalyseField(
    const TCellField& field, const RuleTable& rule, std::uint64_t maxGenerations,
    TCellField* reached, const std::function<bool(const AdvanceProgress&)>& report) {
    // The most steps: G (and a few) told as it goes, else up to G and G again,
    // and then at most g + 2p to find where the cycle starts.
    Reporter progress{report, 0,
                      maxGenerations <= MostDigests ? maxGenerations : 2 * maxGenerations};
    Reporter* const outer = reporter;
    reporter = &progress;
    std::optional<FieldAnalysis> result;
    try {
        result = AnalyseField(field, rule, maxGenerations, reached);
    } catch (const Stopped&) {
    } catch (...) {
        reporter = outer;
        throw;
    }
    reporter = outer;
    return result;
}

FieldAnalysis detail::AnalyseFieldByKeys(const TCellField& field, const RuleTable& rules,
                                         std::uint64_t maxGenerations, TCellField* reached,
                                         std::initializer_list<RepeatKeys> ways) {
    RowBits start;
    PackRows(field, start);
    if (maxGenerations <= MostDigests) {
        FieldAnalysis result;
        result.maxGenerations = maxGenerations;
        result.startPopulation = LiveCellCount(start);
        for (const RepeatKeys keys : ways)
            if (ExactRun(start, rules, maxGenerations, keys).Run(result, reached)) return result;
    }
    return WholeStatesAnalysis(start, rules, maxGenerations, reached);
}

FieldAnalysis detail::AnalyseField(const TCellField& field, const RuleTable& rules,
                                   std::uint64_t maxGenerations, TCellField* reached,
                                   std::uint64_t mostDigests) {
    if (maxGenerations <= mostDigests)
        return AnalyseFieldByKeys(field, rules, maxGenerations, reached,
                                  {RepeatKeys::Populations, RepeatKeys::Digests});
    return AnalyseFieldByKeys(field, rules, maxGenerations, reached, {});
}

void TraceGenerations(const TCellField& field, const RuleValues& rules, std::uint64_t last,
                      const std::function<void(const GenerationCounts&)>& visit) {
    TraceGenerations(field, MakeRuleTable(rules), last, visit);
}

void TraceGenerations(const TCellField& field, const RuleTable& rule, std::uint64_t last,
                      const std::function<void(const GenerationCounts&)>& visit) {
    RowBits start;
    PackRows(field, start);
    RowsRun run(start, rule);
    GenerationCounts counts;
    counts.live = LiveCellCount(start);
    visit(counts);
    while (run.Generation() < last) {
        const RowBits before = run.State();
        run.Step();
        const RowBits& after = run.State();
        // Counted as live cells are, with the processor's own bit count where it has one.
        RowBits born, died;
        for (std::size_t i = 0; i < after.odd.size(); ++i) {
            born.odd[i] = after.odd[i] & ~before.odd[i];
            died.odd[i] = before.odd[i] & ~after.odd[i];
        }
        for (std::size_t i = 0; i < after.even.size(); ++i) {
            born.even[i] = after.even[i] & ~before.even[i];
            died.even[i] = before.even[i] & ~after.even[i];
        }
        counts = {run.Generation(), LiveCellCount(after), LiveCellCount(born), LiveCellCount(died)};
        visit(counts);
    }
}

}  // namespace life
