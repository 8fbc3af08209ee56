#include "SpeedForm.h"

#include <QButtonGroup>

#include "DesignScale.h"
#include "ErrorReport.h"
#include "ui_SpeedForm.h"

namespace {
constexpr int UnknownRateItem = 2;
constexpr int NoSelectionRate = 10;
}  // namespace

TfrmSpeed::TfrmSpeed(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmSpeed>()) {
    ui->setupUi(this);
    QFont larger = font();  // 14 pixels at 120 dpi
    larger.setPointSizeF(14 * 72.0 / designscale::DesignDpi);
    setFont(larger);
    designscale::ScaleChildren(this);
    setFixedSize(designscale::Scaled(this, QSize(297, 215)));
    Items = new QButtonGroup(this);
    const QList<QRadioButton*> buttons = {ui->rbSpeed50, ui->rbSpeed20, ui->rbSpeed10, ui->rbSpeed5,
                                          ui->rbSpeed1};
    for (int i = 0; i < buttons.size(); ++i) Items->addButton(buttons[i], i);
    connect(ui->btnOk, &QPushButton::clicked, this,
            errorreport::Guarded(this, [this] { btnOkClick(); }));
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSpeed::~TfrmSpeed() = default;

void TfrmSpeed::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSpeed::FormShow() {
    int item = UnknownRateItem;
    for (int i = 0; i < int(std::size(Rates)); ++i)
        if (Rates[i] == FrameRate) item = i;
    Items->button(item)->setChecked(true);
}

void TfrmSpeed::btnOkClick() {
    const int item = Items->checkedId();
    FrameRate = item >= 0 ? Rates[item] : NoSelectionRate;
    accept();
}
