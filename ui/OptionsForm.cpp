#include "OptionsForm.h"

#include <QKeyEvent>
#include <algorithm>
#include <stdexcept>

#include "DesignScale.h"
#include "ErrorReport.h"
#include "ui_OptionsForm.h"

TfrmOptions::TfrmOptions(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmOptions>()) {
    ui->setupUi(this);
    designscale::ScaleChildren(this);
    // Wide enough for the first label's text in whatever font the desktop uses.
    const int margin = designscale::Scaled(this, 8);
    const int width = std::max(designscale::Scaled(this, 294),
                               ui->Label1->x() + ui->Label1->sizeHint().width() + margin);
    ui->Label1->resize(width - ui->Label1->x() - margin, ui->Label1->height());
    setFixedSize(width, designscale::Scaled(this, 167));
    // Centred over the main window, as a dialog is unless it is moved: its
    // designed place at the screen's top left lies far from a large window.
    connect(ui->btnOK, &QPushButton::clicked, this,
            errorreport::Guarded(this, [this] { btnOKClick(); }));
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::setRules(std::int32_t continueLifeMin, std::int32_t continueLifeMax,
                           std::int32_t bornCount) {
    ui->seContinueLifeMin->setAnyValue(continueLifeMin);
    ui->seContinueLifeMax->setAnyValue(continueLifeMax);
    ui->seBornCount->setAnyValue(bornCount);
}

int TfrmOptions::continueLifeMin() const {
    return ui->seContinueLifeMin->value();
}
int TfrmOptions::continueLifeMax() const {
    return ui->seContinueLifeMax->value();
}
int TfrmOptions::bornCount() const {
    return ui->seBornCount->value();
}

void TfrmOptions::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {  // no cancel button: Esc leaves the dialog open
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmOptions::btnOKClick() {
    // A value typed but not yet confirmed counts as the user sees it, pulled into range.
    for (SpinEdit* edit : {ui->seContinueLifeMin, ui->seContinueLifeMax, ui->seBornCount})
        edit->interpretText();
    if (continueLifeMin() > continueLifeMax()) throw std::runtime_error("Недопустимые параметры");
    accept();
}
