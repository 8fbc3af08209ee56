// The rules dialog: the survival bounds and the birth count, each 1..6.
// A lower bound above the upper one is refused and the dialog stays open.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class TfrmOptions;
}

class TfrmOptions : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmOptions(QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Values outside 1..6 show clamped.
    void setRules(std::int32_t continueLifeMin, std::int32_t continueLifeMax,
                  std::int32_t bornCount);
    int continueLifeMin() const;
    int continueLifeMax() const;
    int bornCount() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmOptions> ui;
};
