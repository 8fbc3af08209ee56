// Driving the real window from tests: answering modal dialogs and message
// boxes as a user would (from a timer, while they run), fresh rules, and
// pattern files in a temporary folder.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "Life.h"
#include "MainForm.h"

namespace uitest {

// Calls `answer` with the next modal widget that is not `current` (a dialog
// already open), once it is shown; gives up after ten seconds, or as soon as
// `wanted` says so.
inline void WhenModalAppears(
    std::function<void(QWidget*)> answer, QWidget* current = nullptr,
    std::function<bool()> wanted = [] { return true; }) {
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != current && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        } else if (clock->elapsed() > 10000 || !wanted()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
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
    QWidget* current = nullptr, QMessageBox::StandardButton answer = QMessageBox::NoButton) {
    auto seen = std::make_shared<SeenBox>();
    std::weak_ptr<SeenBox> record = seen;
    WhenModalAppears(
        [record, answer](QWidget* modal) {
            const auto seen = record.lock();
            if (!seen) return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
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
        current, [record] { return !record.expired(); });
    return seen;
}

inline void ResetEngineState() {
    life::ContinueLifeMin = life::DefaultContinueLifeMin;
    life::ContinueLifeMax = life::DefaultContinueLifeMax;
    life::BornCount = life::DefaultBornCount;
    life::RandomSeed = 0;
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

inline QAction* Action(QWidget* window, const char* name) {
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

inline QString StatusText(QWidget* window) {
    return window->findChild<QLabel*>(QStringLiteral("StatusText"))->text();
}

inline QString StatusFor(int min, int max, int born) {
    return QStringLiteral("Продолжение жизни от %1 до %2, зарождение при %3 соседей")
        .arg(min)
        .arg(max)
        .arg(born);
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
