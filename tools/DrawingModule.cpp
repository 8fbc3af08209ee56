// The drawing module: pictures and charts rendered off screen into PNG bytes.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "Drawing.h"
#include "FieldPicture.h"

namespace cli {
namespace {

// No display needed; one application object per drawing, as Qt wants one.
template <class Application>
std::unique_ptr<Application> OffscreenApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static char program[] = "tambris-cli";
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    return std::make_unique<Application>(argc, argv);
}

std::string PngBytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot encode the picture as PNG");
    return png.toStdString();
}

std::string FieldPicture(const life::TCellField& field) {
    const auto app = OffscreenApplication<QGuiApplication>();
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeBackground(life::TCellField{}));
    return PngBytes(painter.MakeFieldPicture(field));
}

constexpr int PlotWidth = 1000, PlotHeight = 560;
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

std::string PopulationChart(const PopulationPlot& plot) {
    if (plot.generations.empty() || plot.generations.size() != plot.live.size())
        throw std::runtime_error("nothing to plot");
    const auto app = OffscreenApplication<QApplication>();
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
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setRange(double(plot.generations.front()),
                std::max(double(plot.generations.back()), double(plot.generations.front()) + 1));
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("live cells"));
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setRange(0, top);
    x->applyNiceNumbers();
    y->applyNiceNumbers();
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

const Drawing TheDrawing = {FieldPicture, PopulationChart};

}  // namespace
}  // namespace cli

extern "C" const cli::Drawing* TambrisDrawing() {
    return &cli::TheDrawing;
}
