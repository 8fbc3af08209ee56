// An integer field with up and down arrows: typing takes digits, signs and
// the decimal separator (other keys beep), a value outside the range is
// pulled back into it, and text that is no integer reads as the minimum.
#pragma once

#include <QSpinBox>

class SpinEdit : public QSpinBox {
    Q_OBJECT

  public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // Takes any integer; it is shown and kept clamped to the range.
    void setAnyValue(qint64 value);

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int Interpret(const QString& text) const;
};
