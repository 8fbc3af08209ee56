/*
 * An integer spin box that filters input in three stages. keyPressEvent beeps at a printable
 * character that could never be typed. validate rejects any text holding such a character, and
 * accepts only an integer within the range. fixup and valueFromText both go through Interpret,
 * which clamps the value or falls back to the minimum.
 */
#include "SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>

namespace {

bool IsTypable(QChar ch) {
    return ch.isDigit() || ch == QLatin1Char('+') || ch == QLatin1Char('-') ||
           ch == QLocale().decimalPoint();
}

}  // namespace

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {}

void SpinEdit::setAnyValue(qint64 value) {
    // Clamping in 64 bits before narrowing keeps a value such as 5000000000 from wrapping around
    // as an int.
    setValue(static_cast<int>(std::clamp<qint64>(value, minimum(), maximum())));
}

int SpinEdit::Interpret(const QString& text) const {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // Empty text, a lone sign or a decimal fraction all fail to parse and become the minimum.
    if (!ok) return minimum();
    return static_cast<int>(std::clamp<qlonglong>(value, minimum(), maximum()));
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    for (const QChar ch : input)
        if (!IsTypable(ch)) return QValidator::Invalid;
    bool ok = false;
    const qlonglong value = input.toLongLong(&ok);
    // Intermediate lets editing pass through texts such as "-" or an out-of-range number, which
    // fixup later corrects.
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                          : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const {
    input = QString::number(Interpret(input));
}

int SpinEdit::valueFromText(const QString& text) const {
    return Interpret(text);
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Keys with empty text, such as arrows, and control characters go on to QSpinBox.
    if (text.size() == 1 && text.at(0).isPrint() && !IsTypable(text.at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}
