// help-picture: a piece of the window's field picture for the help pages,
// made by the program's own picture code.
//   help-picture OUT.png (--pattern FILE | --random K) [--rules MIN MAX BORN]
//                [--steps N] [--mark C,R]... [--border] [--crop X,Y,W,H] [--zoom Z]
//                [--numbers]
// The field is a pattern file's (its rules too) or the K-th random field
// after start; it is stepped N times, marked cells are drawn in orange over
// it, the border cells (with --border) in grey, the picture is cut to the
// rectangle and every pixel made Z x Z; --numbers writes the numbers of the
// columns above it and of the rows on its left.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "FieldPicture.h"
#include "Generation.h"
#include "HexGeometry.h"
#include "PatternFile.h"
#include "RandomFill.h"
#include "Rules.h"

namespace {

QList<int> Numbers(const QString& text, int count) {
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        numbers << part.toInt(&ok);
        if (!ok) break;
    }
    if (numbers.size() != count)
        throw std::runtime_error("expected " + std::to_string(count) +
                                 " numbers separated by commas: " + text.toStdString());
    return numbers;
}

int Run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("OUT.png", "the picture to write");
    const QCommandLineOption pattern("pattern", "the pattern file", "FILE");
    const QCommandLineOption random("random", "the K-th random field after start", "K");
    const QCommandLineOption rules("rules", "the rules instead of the file's", "MIN,MAX,BORN");
    const QCommandLineOption steps("steps", "generations to step", "N", "0");
    const QCommandLineOption mark("mark", "a cell drawn in orange", "C,R");
    const QCommandLineOption crop("crop", "the part of the picture", "X,Y,W,H", "0,0,1080,675");
    const QCommandLineOption zoom("zoom", "screen pixels per picture pixel", "Z", "1");
    const QCommandLineOption border("border", "the border cells drawn in grey");
    const QCommandLineOption numbers("numbers", "the numbers of the columns and rows beside it");
    parser.addOptions({pattern, random, rules, steps, mark, crop, zoom, border, numbers});
    parser.process(arguments);
    if (parser.positionalArguments().size() != 1 || parser.isSet(pattern) == parser.isSet(random))
        parser.showHelp(2);

    life::TCellField field;
    if (parser.isSet(pattern)) {
        life::LoadField(field, parser.value(pattern).toStdString());
    } else {
        for (int k = Numbers(parser.value(random), 1)[0]; k > 0; --k) life::RandomField(field);
    }
    if (parser.isSet(rules)) {
        const QList<int> values = Numbers(parser.value(rules), 3);
        life::ContinueLifeMin = values[0];
        life::ContinueLifeMax = values[1];
        life::BornCount = values[2];
    }
    life::AdvanceGenerations(field, Numbers(parser.value(steps), 1)[0]);

    QImage picture = fieldpicture::PaintLiveCellsByPolygon(
        fieldpicture::MakeBackground(life::TCellField{}), field);
    {
        QPainter painter(&picture);
        painter.setPen(QColor(0, 128, 0));
        painter.setBrush(QColor(255, 140, 0));
        if (parser.isSet(border)) {
            painter.setBrush(QColor(128, 128, 128, 160));
            for (int c = 1; c <= life::CellCols; ++c)
                for (int r = 1; r <= life::CellRows; ++r)
                    if (c == 1 || c == life::CellCols || r <= 2 || r >= life::CellRows - 1)
                        fieldpicture::DrawCellPolygon(painter, c, r);
            painter.setBrush(QColor(255, 140, 0));
        }
        for (const QString& cell : parser.values(mark)) {
            const QList<int> cr = Numbers(cell, 2);
            fieldpicture::DrawCellPolygon(painter, cr[0], cr[1]);
        }
    }
    const QList<int> r = Numbers(parser.value(crop), 4);
    const int z = Numbers(parser.value(zoom), 1)[0];
    picture = picture.copy(r[0], r[1], r[2], r[3]);
    picture = picture.scaled(picture.size() * z, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (parser.isSet(numbers)) {
        // Columns at the centres of their odd-row cells, rows at their middle lines.
        const int left = 28, top = 18;
        QImage framed(picture.width() + left, picture.height() + top, QImage::Format_RGB32);
        framed.fill(Qt::white);
        QPainter painter(&framed);
        painter.drawImage(left, top, picture);
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int c = 1; c <= life::CellCols; ++c) {
            const int x = left + int((hexgeom::CellCenter(c, 1).X - r[0]) * z);
            if (x > left && x < framed.width())
                painter.drawText(QRect(x - 12, 0, 24, top), Qt::AlignCenter, QString::number(c));
        }
        for (int row = 1; row <= life::CellRows; ++row) {
            const int y = top + int((hexgeom::CellCenter(1, row).Y - r[1]) * z);
            if (y >= top && y < framed.height())
                painter.drawText(QRect(0, y - 6, left - 3, 12), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(row));
        }
        painter.end();
        picture = framed;
    }
    if (!picture.save(parser.positionalArguments()[0], "PNG"))
        throw std::runtime_error("cannot write " + parser.positionalArguments()[0].toStdString());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // fonts, for --numbers
    try {
        return Run(app.arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "help-picture: %s\n", error.what());
        return 1;
    }
}
