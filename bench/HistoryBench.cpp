// The way back: what the history of a thousand entries takes in memory, and
// what recording and undoing a change of the whole field cost.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "FieldHistory.h"
#include "RandomFill.h"

namespace {

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Random fields, so that no entry is cheaper than a real one.
void BM_HistoryOfTheLimit(benchmark::State& state) {
    life::TCellField field;
    double bytesPerEntry = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        {
            history::FieldHistory history(field);
            for (int i = 0; i < history::EntryLimit; ++i) {
                life::RandomField(field);
                history.Record();
            }
            bytesPerEntry = double(HeapInUse() - before) / history::EntryLimit;
        }
    }
    state.counters["bytes_per_entry"] = bytesPerEntry;
    state.counters["MB_for_the_limit"] = bytesPerEntry * history::EntryLimit / 1e6;
}
BENCHMARK(BM_HistoryOfTheLimit)->Unit(benchmark::kMillisecond);

void BM_RecordUndoRedo(benchmark::State& state) {
    life::TCellField field;
    life::RandomField(field);
    history::FieldHistory history(field);
    for (auto _ : state) {
        field(30, 70) ^= 1;
        history.Record();
        history.Undo();
        history.Redo();
    }
}
BENCHMARK(BM_RecordUndoRedo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
