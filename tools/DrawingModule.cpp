// The drawing module: pictures and charts rendered off screen into PNG bytes.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QThread>
#include <QValueAxis>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "AtlasLayout.h"
#include "Drawing.h"
#include "FieldPicture.h"
#include "GifAnimation.h"
#include "PlotTicks.h"
#include "SheetPng.h"
#include "WorkerThreads.h"

namespace cli {
namespace {

// No display needed; one application object per drawing, as Qt wants one.
template <class Application>
std::unique_ptr<Application> OffscreenApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries only the tool's own messages, not Qt's notes.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static char program[] = "tambris-cli";
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    return std::make_unique<Application>(argc, argv);
}

// `quality` trades size for time (Qt's scale: -1 is the default).
std::string PngBytes(const QImage& image, int quality = -1) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", quality))
        throw std::runtime_error("cannot encode the picture as PNG");
    return png.toStdString();
}

std::string FieldPicture(const life::TCellField& field) {
    const auto app = OffscreenApplication<QGuiApplication>();
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeEmptyGrid());
    return PngBytes(painter.MakeFieldPicture(field));
}

constexpr int PlotWidth = 1000, PlotHeight = 560;

void SetWholeTicks(QValueAxis& axis, double least, double most) {
    const plot::Ticks ticks = plot::WholeTicks(least, most);
    axis.setLabelFormat(QStringLiteral("%.0f"));
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(ticks.first);
    axis.setTickInterval(ticks.interval);
    axis.setRange(ticks.first, ticks.last);
}

// More points than pixels only slow the chart down: beyond this, each run of
// generations is drawn by its least and greatest population.
constexpr std::size_t MostPlotPoints = 4 * PlotWidth;

QLineSeries* Curve(const PopulationPlot& plot, std::size_t first, std::size_t last) {
    auto* series = new QLineSeries;
    const std::size_t count = last - first;
    const std::size_t bucket =
        count <= MostPlotPoints ? 1 : (count + MostPlotPoints - 1) / (MostPlotPoints / 2);
    for (std::size_t i = first; i < last; i += bucket) {
        const std::size_t end = std::min(last, i + bucket);
        const auto [low, high] =
            std::minmax_element(plot.live.begin() + i, plot.live.begin() + end);
        const double x = double(plot.generations[i]);
        series->append(x, *low);
        if (bucket > 1) series->append(double(plot.generations[end - 1]), *high);
    }
    return series;
}

// Qt fills and scales large pictures on a pool of threads of its own and
// waits for them; a pool thread that could not be started never comes, and
// the wait would never end. So drawing that large asks first whether the
// pool's threads can be had, and says so when they cannot. Returns how many
// more than the pool's can be had too, up to `more`.
int ThreadsBesidesQtsPool(int more) {
    const int pool = std::max(1, QThread::idealThreadCount());
    const int available = ThreadsAvailable(pool + more);
    if (available < pool)
        throw std::runtime_error(
            "cannot draw: Qt draws on " + std::to_string(pool) +
            " threads of its own, and no more can be started (a process limit?)");
    return available - pool;
}

std::string PopulationChart(const PopulationPlot& plot) {
    if (plot.generations.empty() || plot.generations.size() != plot.live.size())
        throw std::runtime_error("nothing to plot");
    const auto app = OffscreenApplication<QApplication>();
    ThreadsBesidesQtsPool(0);
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(plot.title));
    chart->setAnimationOptions(QChart::NoAnimation);

    const auto cycleBegin =
        plot.cycleStart
            ? std::lower_bound(plot.generations.begin(), plot.generations.end(), *plot.cycleStart) -
                  plot.generations.begin()
            : std::ptrdiff_t(plot.generations.size());
    QLineSeries* run =
        Curve(plot, 0, std::min(plot.generations.size(), std::size_t(cycleBegin) + 1));
    run->setName(QStringLiteral("live cells"));
    chart->addSeries(run);

    const int greatest = *std::max_element(plot.live.begin(), plot.live.end());
    const double top = std::max(1.0, greatest * 1.1);
    if (plot.cycleStart && plot.period) {
        QLineSeries* cycle = Curve(plot, std::size_t(cycleBegin), plot.generations.size());
        cycle->setName(QStringLiteral("cycle, period %1 from generation %2")
                           .arg(*plot.period)
                           .arg(*plot.cycleStart));
        QPen pen(QColor(0xC0, 0x20, 0x20));
        pen.setWidth(3);
        cycle->setPen(pen);
        chart->addSeries(cycle);
        auto* entry = new QLineSeries;
        entry->setName(QStringLiteral("start of the cycle"));
        entry->append(double(*plot.cycleStart), 0);
        entry->append(double(*plot.cycleStart), top);
        QPen dashed(QColor(0xC0, 0x20, 0x20));
        dashed.setStyle(Qt::DashLine);
        entry->setPen(dashed);
        chart->addSeries(entry);
    }

    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("generation"));
    SetWholeTicks(*x, double(plot.generations.front()), double(plot.generations.back()));
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("live cells"));
    SetWholeTicks(*y, 0, top);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }

    QChartView view(chart);  // takes the chart
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(PlotWidth, PlotHeight);
    return PngBytes(view.grab().toImage());
}

QRect ToQRect(const atlas::Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

std::string Sheet(const AtlasSheet& sheet) {
#ifdef __GLIBC__
    // Every tile is a picture of a few megabytes, painted, scaled and freed;
    // kept by the allocator for the next one instead of given back to the
    // system, whose fresh pages would cost more than the painting.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    const auto app = OffscreenApplication<QGuiApplication>();
    // The work goes on with the threads to be had, this one at least.
    const int threads = 1 + ThreadsBesidesQtsPool(std::max(1, sheet.threads) - 1);
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeEmptyGrid());
    const int count = static_cast<int>(sheet.tiles.size());

    // Many rules end in the same field (all those that die out): each field
    // is drawn once.
    std::vector<int> drawn;  // the tiles whose field no tile before them has
    std::vector<int> sameAs(sheet.tiles.size());
    std::unordered_map<std::string_view, int> firstOf;
    for (int i = 0; i < count; ++i) {
        const auto& bytes = sheet.tiles[i].field.bytes;
        const auto [at, added] = firstOf.emplace(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), i);
        sameAs[i] = at->second;
        if (added) drawn.push_back(i);
    }

    // The pictures side by side: each thread paints and scales its own images.
    std::vector<QImage> tiles(sheet.tiles.size());
    std::atomic<int> next{0};
    const int toDraw = static_cast<int>(drawn.size());
    const auto work = [&] {
        for (int k = next++; k < toDraw; k = next++)
            tiles[drawn[k]] = painter.MakeFieldPicture(sheet.tiles[drawn[k]].field)
                                  .scaled(atlas::TileWidth, atlas::TileHeight,
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
    };
    RunOnThreads(std::min(threads, std::max(1, toDraw)), work);
    for (int i = 0; i < count; ++i) tiles[i] = tiles[sameAs[i]];

    // The sheet in bands of one row of tiles each, cut halfway through the
    // gaps (a marked tile's frame reaches 5 pixels into them); the first
    // band has the title too.
    const int rows = (count + atlas::Columns - 1) / atlas::Columns;
    std::vector<PngBand> bands;
    for (int r = 0; r < std::max(rows, 1); ++r) {
        const int top = r == 0 ? 0 : atlas::TileRect(r * atlas::Columns).y - atlas::Gap / 2;
        const int bottom = r + 1 < rows
                               ? atlas::TileRect((r + 1) * atlas::Columns).y - atlas::Gap / 2
                               : atlas::SheetHeight(count);
        bands.push_back({top, bottom - top});
    }
    const auto drawBand = [&](int b) {
        QImage image(atlas::SheetWidth(), bands[b].height, QImage::Format_RGB32);
        image.fill(QColor(0xF4, 0xF4, 0xF0));
        QPainter p(&image);
        p.translate(0, -bands[b].top);
        if (b == 0) {
            QFont titleFont = p.font();
            titleFont.setPixelSize(22);
            p.setFont(titleFont);
            p.setPen(Qt::black);
            p.drawText(
                QRect(atlas::Margin, 0, image.width() - 2 * atlas::Margin, atlas::TitleHeight),
                Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(sheet.title));
        }
        QFont labelFont = p.font();
        labelFont.setPixelSize(13);
        p.setFont(labelFont);
        p.setPen(Qt::black);
        for (int i = b * atlas::Columns; i < std::min(count, (b + 1) * atlas::Columns); ++i) {
            const QRect tile = ToQRect(atlas::TileRect(i));
            const QRect label = ToQRect(atlas::LabelRect(i));
            if (sheet.tiles[i].marked)
                p.fillRect(tile.united(label).adjusted(-5, -5, 5, 5), QColor(0xD0, 0x10, 0x10));
            p.fillRect(label, Qt::white);
            p.drawImage(tile.topLeft(), tiles[i]);
            const int line = atlas::LabelHeight / 2;
            for (int k = 0; k < 2; ++k)
                p.drawText(label.adjusted(4, k * line, -4, (k - 1) * line),
                           Qt::AlignVCenter | Qt::AlignLeft,
                           QString::fromStdString(sheet.tiles[i].label[k]));
        }
        p.end();
        return image;
    };
    return BandedPngBytes(atlas::SheetWidth(), bands, drawBand, threads);
}

std::string Animated(const Animation& animation) {
    const auto app = OffscreenApplication<QGuiApplication>();
    const int cores = std::max(1, QThread::idealThreadCount());
    // Smooth scaling may wait for Qt's pool; the full-size pictures need none of it.
    const int threads = animation.scale < 1 ? 1 + ThreadsBesidesQtsPool(cores - 1) : cores;
    return GifAnimation(animation, threads);
}

const Drawing TheDrawing = {FieldPicture, PopulationChart, Sheet, Animated};

}  // namespace
}  // namespace cli

extern "C" const cli::Drawing* TambrisDrawing() {
    return &cli::TheDrawing;
}
