/*
 * A dialog for choosing one of five frame rates with radio buttons. The constructor groups the
 * buttons with ids 0 to 4, so an id is also an index into Rates, and it filters their key presses.
 * Each time the dialog is shown, FormShow checks the item whose rate equals FrameRate. OK writes
 * the checked item's rate back into FrameRate. Focus policies are reset on every toggle, so only
 * the checked button is a tab stop.
 */
#include "SpeedForm.h"

#include <QButtonGroup>
#include <QKeyEvent>

#include "DesignScale.h"
#include "ErrorReport.h"
#include "ui_SpeedForm.h"

namespace {
// Item 2 has the rate 10, the same as FrameRate's default, and it is shown checked when FrameRate
// matches no item.
constexpr int UnknownRateItem = 2;
// The rate stored when no button is checked, where checkedId() returns -1.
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
    for (int i = 0; i < buttons.size(); ++i) {
        Items->addButton(buttons[i], i);
        buttons[i]->installEventFilter(this);
    }
    connect(Items, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) FocusOnChecked();
    });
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
    // No break is needed: the rates differ, so at most one item matches.
    for (int i = 0; i < int(std::size(Rates)); ++i)
        if (Rates[i] == FrameRate) item = i;
    Items->button(item)->setChecked(true);
    FocusOnChecked();
    Items->checkedButton()->setFocus(Qt::TabFocusReason);
}

void TfrmSpeed::FocusOnChecked() {
    for (QAbstractButton* button : Items->buttons())
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

// Down and Right choose the next item, Up and Left the one before, round
// from the last to the first and back.
bool TfrmSpeed::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key held with any modifier other than the keypad's is left to the button itself.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    // The id is -1 when the watched object is no button of the group, and ChooseNext counts that
    // as item 0.
    const int from = Items->id(qobject_cast<QAbstractButton*>(watched));
    switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            ChooseNext(from, 1);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Left:
            ChooseNext(from, -1);
            return true;
        default:
            return false;
    }
}

void TfrmSpeed::ChooseNext(int from, int step) {
    const int count = int(Items->buttons().size());
    // Adding count keeps the sum non-negative before the modulo: with five items, from 4 with step
    // 1 gives (4+1+5)%5 = 0, and from 0 with step -1 gives 4.
    QAbstractButton* next = Items->button(((from < 0 ? 0 : from) + step + count) % count);
    next->setChecked(true);
    next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TfrmSpeed::btnOkClick() {
    const int item = Items->checkedId();
    FrameRate = item >= 0 ? Rates[item] : NoSelectionRate;
    accept();
}
