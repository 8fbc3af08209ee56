// The field picture: the fast painter for empty, random (2000 live cells) and
// full fields, over the batch tool's full-colour background and the window's
// indexed one, beside the one-polygon-per-cell way it replaces; and the empty
// grid that start-up makes, beside drawing every cell.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <vector>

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
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeEmptyGrid(
        state.range(1) ? QImage::Format_Indexed8 : QImage::Format_RGB32));
    const life::TCellField field = MakeField(static_cast<Fill>(state.range(0)));
    for (auto _ : state) {
        QImage picture = painter.MakeFieldPicture(field);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["live_cells"] = life::LiveCellCount(field);
}
BENCHMARK(BM_MakeFieldPicture)
    ->ArgsProduct({{Empty, FirstRandom, Full}, {0, 1}})
    ->ArgNames({"fill", "indexed"})
    ->Unit(benchmark::kMicrosecond);

// A kept picture brought from one generation to the next, as the running
// window does it: on the first random field under 3 3 2 and under 2 2 2,
// which never repeats, over the window's indexed background.
void BM_RepaintChanged(benchmark::State& state) {
    const fieldpicture::LiveCellPainter painter(
        fieldpicture::MakeEmptyGrid(QImage::Format_Indexed8));
    const life::RuleValues rules{static_cast<std::int32_t>(state.range(0)),
                                 static_cast<std::int32_t>(state.range(1)),
                                 static_cast<std::int32_t>(state.range(2))};
    constexpr int Generations = 256;
    std::vector<life::TCellField> fields(Generations + 1, MakeField(FirstRandom));
    for (int g = 1; g <= Generations; ++g) {
        fields[g] = fields[g - 1];
        life::NextGeneration(fields[g], rules);
    }
    QImage picture = painter.MakeFieldPicture(fields[0]);
    int g = 0;
    long long changed = 0;
    for (auto _ : state) {
        const int next = g == Generations ? 0 : g + 1;
        benchmark::DoNotOptimize(painter.RepaintChanged(picture, fields[g], fields[next]));
        g = next;
    }
    for (int k = 0; k < Generations; ++k)
        for (std::size_t i = 0; i < fields[k].bytes.size(); ++i)
            changed += fields[k].bytes[i] != fields[k + 1].bytes[i];
    state.counters["changed_cells"] = static_cast<double>(changed) / Generations;
}
BENCHMARK(BM_RepaintChanged)->Args({3, 3, 2})->Args({2, 2, 2})->Unit(benchmark::kMicrosecond);

void BM_MakeEmptyGrid(benchmark::State& state) {
    const auto format = state.range(0) ? QImage::Format_Indexed8 : QImage::Format_RGB32;
    for (auto _ : state) {
        QImage picture = fieldpicture::MakeEmptyGrid(format);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_MakeEmptyGrid)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawEveryCell(benchmark::State& state) {
    for (auto _ : state) {
        QImage picture = fieldpicture::MakeBackground(life::TCellField{});
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_DrawEveryCell)->Unit(benchmark::kMicrosecond);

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
