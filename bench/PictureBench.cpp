// The field picture: the fast painter for empty, random (2000 live cells) and
// full fields, beside the one-polygon-per-cell way it replaces.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "FieldPicture.h"
#include "Life.h"

namespace {

enum Fill { Empty, FirstRandom, Full };

life::TCellField MakeField(Fill fill) {
    life::TCellField field;
    if (fill == FirstRandom) {
        life::RandomSeed = 0;
        life::RandomField(field);
    } else if (fill == Full) {
        field.bytes.fill(1);
    }
    return field;
}

void BM_MakeFieldPicture(benchmark::State& state) {
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeBackground(life::TCellField{}));
    const life::TCellField field = MakeField(static_cast<Fill>(state.range(0)));
    for (auto _ : state) {
        QImage picture = painter.MakeFieldPicture(field);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["live_cells"] = life::LiveCellCount(field);
}
BENCHMARK(BM_MakeFieldPicture)
    ->Arg(Empty)
    ->Arg(FirstRandom)
    ->Arg(Full)
    ->Unit(benchmark::kMicrosecond);

void BM_PolygonPerCell(benchmark::State& state) {
    const QImage background = fieldpicture::MakeBackground(life::TCellField{});
    const life::TCellField field = MakeField(static_cast<Fill>(state.range(0)));
    for (auto _ : state) {
        QImage picture = fieldpicture::PaintLiveCellsByPolygon(background, field);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_PolygonPerCell)->Arg(FirstRandom)->Arg(Full)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
