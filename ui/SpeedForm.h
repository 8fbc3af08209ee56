// The speed dialog: how many generations a run shows per second.
#pragma once

#include <QDialog>
#include <memory>

class QButtonGroup;

namespace Ui {
class TfrmSpeed;
}

class TfrmSpeed : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmSpeed(QWidget* parent = nullptr);
    ~TfrmSpeed() override;

    // The rates of the items, top to bottom.
    static constexpr int Rates[] = {50, 20, 10, 5, 1};

    void setFrameRate(int rate) { FrameRate = rate; }
    int frameRate() const { return FrameRate; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    void btnOkClick();
    // As a radio group: one tab stop, the checked item, which the arrow keys move.
    void FocusOnChecked();
    void ChooseNext(int from, int step);

    std::unique_ptr<Ui::TfrmSpeed> ui;
    QButtonGroup* Items = nullptr;
    int FrameRate = 10;
};
