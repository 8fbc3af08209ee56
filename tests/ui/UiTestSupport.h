// Driving the real window from tests: answering modal dialogs and message
// boxes as a user would (from a timer, while they run, and never leaving one
// open), fresh rules, and pattern files in a temporary folder.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string_view>

#include "Life.h"
#include "MainForm.h"
#include "PlatformServices.h"

namespace uitest {

// The tests keep no settings, as the program does; else the file dialogs of
// one run, or of another checkout, would show their places in the next.
inline void KeepNoSettingsBeforeMain() {
    platform::KeepNoSettings();
}
Q_CONSTRUCTOR_FUNCTION(KeepNoSettingsBeforeMain)

// Rejects a dialog, or closes another modal widget.
inline void CloseModal(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

// Closes the modal widget an answer was given if it is still open when the
// guard goes out of scope, and fails the test then. A failing check inside
// an answer returns early; without the guard the test would wait for ever.
class CloseIfLeftOpen {
  public:
    explicit CloseIfLeftOpen(QWidget* modal) : modal_(modal) {}
    CloseIfLeftOpen(const CloseIfLeftOpen&) = delete;
    CloseIfLeftOpen& operator=(const CloseIfLeftOpen&) = delete;
    ~CloseIfLeftOpen() {
        if (!modal_ || !modal_->isVisible()) return;
        if (!QTest::currentTestFailed())
            QTest::qFail(qPrintable(QStringLiteral("%1 was left open").arg(modal_->windowTitle())),
                         __FILE__, __LINE__);
        CloseModal(modal_);
    }

  private:
    QPointer<QWidget> modal_;
};

// The last resort: a modal widget that stays on top for ten seconds, which no
// answer in these tests takes, fails the test and is closed.
inline void WatchForStuckModals() {
    static QPointer<QTimer> watch;
    if (watch) return;
    watch = new QTimer(qApp);
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(watch, &QTimer::timeout, watch, [seen, since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != *seen) {
            *seen = modal;
            since->start();
        } else if (modal && since->elapsed() > 10000) {
            QTest::qFail(qPrintable(QStringLiteral("%1 stayed open").arg(modal->windowTitle())),
                         __FILE__, __LINE__);
            CloseModal(modal);
        }
    });
    watch->start(200);
}

// Calls `answer` with the next visible modal widget that `accepts` takes,
// once it is shown, and closes it afterwards if the answer did not. Gives up
// after ten seconds, or as soon as `waiting` says so.
inline void WhenModalAppears(
    std::function<void(QWidget*)> answer,
    std::function<bool(QWidget*)> accepts = [](QWidget*) { return true; },
    std::function<bool()> waiting = [] { return true; }) {
    WatchForStuckModals();
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        // Asked first, so that a wait the test has dropped never takes the
        // modal widget meant for a later one.
        if (clock->elapsed() > 10000 || !waiting()) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && accepts(modal)) {
            poll->stop();
            poll->deleteLater();
            CloseIfLeftOpen guard(modal);
            answer(modal);
        }
    });
    poll->start(10);
}

template <class Widget>
bool Is(QWidget* widget) {
    return qobject_cast<Widget*>(widget) != nullptr;
}

struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Presses `answer` (by default the default button) on the next message box
// and records it; stops waiting once the record is dropped.
inline std::shared_ptr<SeenBox> AnswerMessageBox(
    QMessageBox::StandardButton answer = QMessageBox::NoButton) {
    auto seen = std::make_shared<SeenBox>();
    std::weak_ptr<SeenBox> record = seen;
    WhenModalAppears(
        [record, answer](QWidget* modal) {
            const auto seen = record.lock();
            if (!seen) return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            seen->shown = true;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->buttons = int(box->buttons().size());
            if (answer != QMessageBox::NoButton)
                box->button(answer)->click();
            else
                box->defaultButton() ? box->defaultButton()->click()
                                     : box->buttons().first()->click();
        },
        Is<QMessageBox>, [record] { return !record.expired(); });
    return seen;
}

inline void ResetEngineState() {
    life::ContinueLifeMin = life::DefaultContinueLifeMin;
    life::ContinueLifeMax = life::DefaultContinueLifeMax;
    life::BornCount = life::DefaultBornCount;
    life::RandomSeed = 0;
}

// The rule values as the status line orders them, "3 3 2".
inline QString Rules() {
    return QStringLiteral("%1 %2 %3")
        .arg(life::ContinueLifeMin)
        .arg(life::ContinueLifeMax)
        .arg(life::BornCount);
}

inline std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

// The live cells as "c r" pairs, column by column, joined by ", ".
inline QString CellsOf(const life::TCellField& field) {
    QStringList cells;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            if (field(c, r)) cells << QStringLiteral("%1 %2").arg(c).arg(r);
    return cells.join(QStringLiteral(", "));
}

// Types the name of `path` into the file dialog, at its folder, and presses
// the dialog's accept button.
inline void AcceptFileDialog(QWidget* modal, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    dialog->setDirectory(QFileInfo(path).path());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A name typed before the dialog has listed its folder leaves its button
    // off until the name changes again: an existing file is typed once it is listed.
    if (dialog->fileMode() == QFileDialog::ExistingFile && QFileInfo::exists(path)) {
        auto* model = dialog->findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
        if (model) QTRY_VERIFY_WITH_TIMEOUT(model->index(path).isValid(), 5000);
    }
    name->clear();
    QTest::keyClicks(name, QFileInfo(path).fileName());
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // The button waits for the dialog's own listing of the folder to find the file.
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
            button->click();
        }
}

inline QAction* Action(QWidget* window, const char* name) {
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

inline QString StatusText(QWidget* window) {
    return window->findChild<QLabel*>(QStringLiteral("StatusText"))->text();
}

// Types into the line edit of a spin box as a user would: select all, type.
inline void TypeInto(QWidget* spin, const QString& text) {
    auto* edit = spin->findChild<QLineEdit*>();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Shows a new main window for the given command line and lets it settle.
inline std::unique_ptr<TfrmMain> ShowMainWindow(QStringList arguments = {
                                                    QStringLiteral("tambris")}) {
    auto window = std::make_unique<TfrmMain>(std::move(arguments));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    QCoreApplication::processEvents();  // the first-show work is queued
    return window;
}

}  // namespace uitest
