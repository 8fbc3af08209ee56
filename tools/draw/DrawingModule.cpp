// The drawing module: pictures and charts rendered off screen into PNG bytes
// (the field's picture also into JPEG, WebP or BMP).
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QChart>
#include <QChartView>
#include <QImageWriter>
#include <QLineSeries>
#include <QPainter>
#include <QThread>
#include <QValueAxis>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "Drawing.h"
#include "FieldPicture.h"
#include "GifAnimation.h"
#include "PlotTicks.h"
#include "SheetDrawing.h"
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

std::vector<std::string> PictureFormats() {
    const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
    std::vector<std::string> formats;
    for (const char* format : {"png", "jpeg", "webp", "bmp"})
        if (writers.contains(format)) formats.emplace_back(format);
    return formats;
}

// The picture in one of PictureFormats.
std::string Encoded(const QImage& picture, const std::string& format) {
    if (format == "png") return PngBytes(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // WebP at 100 is lossless; JPEG at 90 keeps the cells' edges clean.
    const int quality = format == "webp" ? 100 : format == "jpeg" ? 90 : -1;
    if (!picture.save(&buffer, format.c_str(), quality))
        throw std::runtime_error("cannot encode the picture as " + format);
    return bytes.toStdString();
}

std::string FieldPicture(const life::TCellField& field, const std::string& format) {
    const auto app = OffscreenApplication<QGuiApplication>();
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeEmptyGrid());
    return Encoded(painter.MakeFieldPicture(field), format);
}

std::string PictureAs(const std::string& png, const std::string& format) {
    if (format == "png") return png;
    const auto app = OffscreenApplication<QGuiApplication>();
    const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                            static_cast<int>(png.size()), "PNG");
    if (picture.isNull())
        throw std::runtime_error("cannot read the picture to encode it as " + format);
    return Encoded(picture, format);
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

static_assert(MostPlotPoints == 4 * PlotWidth, "a few points to a pixel column");

QLineSeries* Curve(const std::vector<PlotCurve::Point>& points) {
    auto* series = new QLineSeries;
    for (const PlotCurve::Point& point : points)
        series->append(double(point.generation), point.live);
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
    if (plot.run.empty()) throw std::runtime_error("nothing to plot");
    const auto app = OffscreenApplication<QApplication>();
    ThreadsBesidesQtsPool(0);
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(plot.title));
    chart->setAnimationOptions(QChart::NoAnimation);

    QLineSeries* run = Curve(plot.run);
    run->setName(QStringLiteral("live cells"));
    chart->addSeries(run);

    int greatest = 0;
    for (const auto* points : {&plot.run, &plot.cycle})
        for (const PlotCurve::Point& point : *points) greatest = std::max(greatest, point.live);
    const double top = std::max(1.0, greatest * 1.1);
    if (plot.cycleStart && plot.period && !plot.cycle.empty()) {
        QLineSeries* cycle = Curve(plot.cycle);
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
    const auto& end = plot.cycle.empty() ? plot.run : plot.cycle;
    SetWholeTicks(*x, double(plot.run.front().generation), double(end.back().generation));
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

std::string Sheet(const AtlasSheet& sheet) {
    const auto app = OffscreenApplication<QGuiApplication>();
    // The work goes on with the threads to be had, this one at least.
    const int threads = 1 + ThreadsBesidesQtsPool(std::max(1, sheet.threads) - 1);
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeEmptyGrid());
    return DrawSheet(sheet, painter, threads);
}

void Animated(const Animation& animation) {
    const auto app = OffscreenApplication<QGuiApplication>();
    const int cores = std::max(1, QThread::idealThreadCount());
    // Smooth scaling may wait for Qt's pool; the full-size pictures need none of it.
    const int threads = animation.scale < 1 ? 1 + ThreadsBesidesQtsPool(cores - 1) : cores;
    GifAnimation(animation, threads);
}

const Drawing TheDrawing = {FieldPicture,    PictureFormats, PictureAs,
                            PopulationChart, Sheet,          Animated};

}  // namespace
}  // namespace cli

extern "C" const cli::Drawing* TambrisDrawing() {
    return &cli::TheDrawing;
}
