// Drawing by dragging: picking a cell by scanning every centre against the
// near picker, and a stroke across the whole picture in one move.
#include <benchmark/benchmark.h>

#include <array>

#include "HexGeometry.h"
#include "Stroke.h"

namespace {

void BM_PickCellScan(benchmark::State& state) {
    std::array<hexgeom::PointD, life::CellCount> centres;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            centres[life::CellIndex(c, r)] = hexgeom::CellCenter(c, r);
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hexgeom::PickCell(centres, x, 337));
        x = (x + 7) % hexgeom::PictureWidth;
    }
}
BENCHMARK(BM_PickCellScan)->Unit(benchmark::kMicrosecond);

void BM_PickCellNearby(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hexgeom::PickCellNearby(x, 337));
        x = (x + 7) % hexgeom::PictureWidth;
    }
}
BENCHMARK(BM_PickCellNearby)->Unit(benchmark::kNanosecond);

// Corner to corner of the picture: about 1750 pixels walked.
void BM_StrokeAcrossThePicture(benchmark::State& state) {
    life::TCellField field;
    for (auto _ : state) {
        stroke::CellStroke stroke;
        stroke.Begin({0, 0}, (field(1, 1) ^= 1) != 0);
        benchmark::DoNotOptimize(stroke.MoveTo(field, {1079, 674}, {}));
    }
}
BENCHMARK(BM_StrokeAcrossThePicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
