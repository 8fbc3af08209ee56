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

// The first random field and its next 256 generations under the rules of
// the benchmark's arguments.
constexpr int Generations = 256;
std::vector<life::TCellField> Run(const benchmark::State& state) {
    const life::RuleValues rules{static_cast<std::int32_t>(state.range(0)),
                                 static_cast<std::int32_t>(state.range(1)),
                                 static_cast<std::int32_t>(state.range(2))};
    std::vector<life::TCellField> fields(Generations + 1, MakeField(FirstRandom));
    for (int g = 1; g <= Generations; ++g) {
        fields[g] = fields[g - 1];
        life::NextGeneration(fields[g], rules);
    }
    return fields;
}

void CountChanges(benchmark::State& state, const std::vector<life::TCellField>& fields) {
    long long changed = 0;
    for (int k = 0; k < Generations; ++k)
        for (std::size_t i = 0; i < fields[k].bytes.size(); ++i)
            changed += fields[k].bytes[i] != fields[k + 1].bytes[i];
    state.counters["changed_cells"] = static_cast<double>(changed) / Generations;
}

// A kept picture brought from one generation to the next: on the first
// random field under 3 3 2 and under 2 2 2, which never repeats, over the
// window's indexed background.
void BM_RepaintChanged(benchmark::State& state) {
    const fieldpicture::LiveCellPainter painter(
        fieldpicture::MakeEmptyGrid(QImage::Format_Indexed8));
    const std::vector<life::TCellField> fields = Run(state);
    QImage picture = painter.MakeFieldPicture(fields[0]);
    int g = 0;
    for (auto _ : state) {
        const int next = g == Generations ? 0 : g + 1;
        benchmark::DoNotOptimize(painter.RepaintChanged(picture, fields[g], fields[next]));
        g = next;
    }
    CountChanges(state, fields);
}
BENCHMARK(BM_RepaintChanged)->Args({3, 3, 2})->Args({2, 2, 2})->Unit(benchmark::kMicrosecond);

// The same as the running window does it: only the tiles in view, the
// 543 x 314 pixels the window shows at its first size.
void BM_RepaintTilesInView(benchmark::State& state) {
    const fieldpicture::LiveCellPainter painter(
        fieldpicture::MakeEmptyGrid(QImage::Format_Indexed8));
    const std::vector<life::TCellField> fields = Run(state);
    fieldpicture::LiveCellPainter::TileContents shown;
    QImage picture = painter.MakeFieldPicture(fields[0], &shown);
    const QRect view(8, 8, 543, 314);
    int g = 0;
    for (auto _ : state) {
        const int next = g == Generations ? 0 : g + 1;
        benchmark::DoNotOptimize(painter.RepaintTiles(picture, shown, fields[next], view));
        g = next;
    }
    CountChanges(state, fields);
}
BENCHMARK(BM_RepaintTilesInView)->Args({3, 3, 2})->Args({2, 2, 2})->Unit(benchmark::kMicrosecond);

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
