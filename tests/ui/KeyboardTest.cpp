// The real window from the keyboard: menus by F10 and Alt with a letter,
// their items by letter, F1, Tab through the tool bar, and the keyboard
// given back whenever a dialog or a message box closes.
#include <QAccessible>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include "UiTestSupport.h"

using namespace uitest;

// Each test starts from a fresh, active main window on an empty field. cleanup closes any popup
// before the window goes, so no menu outlives it.
class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;

    // Finds the window's action of that object name.
    QAction* Act(const char* name) { return Action(window.get(), name); }
    QToolButton* Button(const char* name) {
        return window->findChild<QToolButton*>(QString::fromLatin1(name));
    }

    void Activate() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // A key as the keyboard gives it, with its text, through the shortcuts first.
    static void Press(QWidget* to, int key, const QString& text = {},
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key is passed as an int, so letters outside Qt's named keys, such as the Cyrillic
        // ones used below, can be given by their code.
        QTest::sendKeyEvent(QTest::Click, to, Qt::Key(key), text, modifiers);
    }

    // Null when no popup is open or the popup is not a menu, so QTRY_VERIFY can wait for it.
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    // Closes the topmost popup until none is left, so a submenu and the menu beneath it both go.
    static void ClosePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // The keyboard is the window's again: its shortcuts work.
    void ExpectKeysReachTheWindow() {
        // Waits, since the focus comes back through the event loop after a dialog closes.
        QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
        QCOMPARE(QApplication::activeWindow(), window.get());
        // F2 is sent where a real key would go, to the focus widget if there is one. F2 starts the
        // run, so an active timer proves that the shortcut reached the window.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        Qt::Key_F2);
        QVERIFY(window->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());
        // Stops the run again, so the test ends with the window stopped.
        Act("actStop")->trigger();
    }

  private slots:
    void init() {
        // Rules, the generator and the field live in globals and are reset for each test.
        ResetEngineState();
        window = ShowMainWindow();
        QVERIFY(window);
        Activate();
    }
    void cleanup() {
        ClosePopups();
        window.reset();
    }

    // Each letter is its caption's own, so texts, buttons and names read as before.
    void everyMenuAndItemHasItsMnemonic() {
        // The menu bar titles, in order and with their ampersands.
        const QStringList titles = {"&Игра", "&Параметры", "&Справка"};
        QStringList shown;
        for (QAction* menu : window->menuBar()->actions()) shown << menu->text();
        QCOMPARE(shown, titles);
        // Each action's caption with its marked letter, as the menus show it.
        const std::pair<const char*, const char*> items[] = {{"actClear", "О&чистить"},
                                                             {"actRandom", "С&лучайно"},
                                                             {"actOpen", "&Открыть"},
                                                             {"actSave", "&Сохранить"},
                                                             {"actStart", "&Пуск"},
                                                             {"actStop", "С&топ"},
                                                             {"actStep", "&Шаг"},
                                                             {"actExit", "&Выход"},
                                                             {"actOptions", "&Параметры игры"},
                                                             {"actTime", "&Скорость"},
                                                             {"actHelp", "&Вызов справки"},
                                                             {"actAbout", "&О программе"}};
        for (const auto& [name, text] : items) QCOMPARE(Act(name)->text(), QString::fromUtf8(text));
        // Within each menu no two items share a letter.
        for (QAction* menu : window->menuBar()->actions()) {
            QList<QKeySequence> letters;
            for (QAction* item : menu->menu()->actions()) {
                if (item->isSeparator()) continue;
                // mnemonic gives Alt with the letter after the ampersand, or an empty sequence if
                // there is none. Separators are skipped because they have no text.
                const QKeySequence letter = QKeySequence::mnemonic(item->text());
                QVERIFY2(!letter.isEmpty(), qPrintable(item->text()));
                QVERIFY2(!letters.contains(letter), qPrintable(item->text()));
                letters << letter;
            }
        }
        // Buttons and what a screen reader reads show the captions as they were.
        const std::pair<const char*, const char*> buttons[] = {
            {"ToolButton3", "Очистить"},  {"ToolButton4", "Случайно"}, {"ToolButton8", "Открыть"},
            {"ToolButton5", "Сохранить"}, {"ToolButton1", "Пуск"},     {"ToolButton2", "Стоп"},
            {"ToolButton7", "Шаг"}};
        for (const auto& [name, text] : buttons) {
            QCOMPARE(Button(name)->text(), QString::fromUtf8(text));
            // The accessible name is checked beside the button text, since both must read without
            // the ampersand.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Button(name));
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(text));
        }
        // Tips shown in the status bar must carry no ampersand either.
        for (QAction* menu : window->menuBar()->actions())
            for (QAction* item : menu->menu()->actions())
                QVERIFY(item->statusTip().isEmpty() || !item->statusTip().contains('&'));
        // The shortcuts of the items are those of the window's design, and no more.
        QVERIFY(Act("actHelp")->shortcut().isEmpty());
        QVERIFY(Act("actOpen")->shortcut().isEmpty());
        QVERIFY(Act("actSave")->shortcut().isEmpty());
    }

    void f10OpensTheFirstMenu() {
        // The menu opens through the event loop, hence the wait below.
        Press(window.get(), Qt::Key_F10);
        QTRY_VERIFY(OpenMenu());
        QCOMPARE(OpenMenu()->objectName(), QStringLiteral("mnuGame"));
    }

    void altAndALetterOpensItsMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("menu");
        // The key is the capital letter's Unicode value and the text is the small letter, as a
        // keyboard reports Alt with a Cyrillic letter.
        QTest::newRow("Alt+И") << 0x418 << "и"
                               << "mnuGame";
        QTest::newRow("Alt+П") << 0x41F << "п"
                               << "mnuOptions";
        QTest::newRow("Alt+С") << 0x421 << "с"
                               << "mnuAbout";
    }
    void altAndALetterOpensItsMenu() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, menu);
        Press(window.get(), key, text, Qt::AltModifier);
        QTRY_VERIFY(OpenMenu());
        QCOMPARE(OpenMenu()->objectName(), menu);
    }

    // The letter of an item in the open menu runs its command.
    void aLetterInTheMenuRunsItsItem() {
        // Opens the game menu first, then presses a letter on the menu itself, where it picks the
        // item with that mnemonic.
        Press(window.get(), 0x418, QStringLiteral("и"), Qt::AltModifier);
        QTRY_VERIFY(OpenMenu());
        Press(OpenMenu(), 0x41B, QStringLiteral("л"));  // С&лучайно
        // A random field has 2000 live cells, so this count shows that the item ran; the menu must
        // close afterwards.
        QTRY_COMPARE(life::LiveCellCount(window->field()), 2000);
        QTRY_VERIFY(!OpenMenu());
    }

    // F1 is the window's key for the help; the item shows no key of its own.
    void f1CallsTheHelp() {
        int called = 0;
        // Counts the triggers, so a second call from the same key would show.
        connect(Act("actHelp"), &QAction::triggered, this, [&] { ++called; });
        // Answers the box raised when the help file is missing, so F1 never blocks the test.
        auto box = AnswerMessageBox();
        Press(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_F1);
        QCOMPARE(called, 1);
        // An error box is expected only without the help file; with the file present, no box need
        // appear.
        if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/Tambris.chm")) {
            QTRY_VERIFY(box->shown);
            QVERIFY(box->text.startsWith(QStringLiteral("Вызов справки невозможен.")));
        }
    }

    void tabReachesEveryToolButton() {
        QSet<QString> reached;
        // Thirty presses go round the window's focus chain enough times to meet every button in
        // it.
        for (int i = 0; i < 30; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
            if (QApplication::focusWidget()) reached << QApplication::focusWidget()->objectName();
        }
        // Every button that is enabled; "Стоп" is not, while stopped.
        for (const char* name : {"ToolButton3", "ToolButton4", "ToolButton8", "ToolButton5",
                                 "ToolButton1", "ToolButton7"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
        // Space on a button reached so presses it.
        while (QApplication::focusWidget() != Button("ToolButton4")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Space presses the focused tool button like a click, and the random command fills 2000
        // cells.
        QTest::keyClick(Button("ToolButton4"), Qt::Key_Space);
        QCOMPARE(life::LiveCellCount(window->field()), 2000);
    }

    // Whatever closes it, and with no window manager to hand the keyboard on.
    void keyboardComesBackWhenADialogCloses_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("accept");
        QTest::newRow("Скорость, OK") << "actTime" << true;
        QTest::newRow("Скорость, Отмена") << "actTime" << false;
        QTest::newRow("Параметры игры, OK") << "actOptions" << true;
        QTest::newRow("О программе") << "actAbout" << true;
        QTest::newRow("Открыть, Отмена") << "actOpen" << false;
        QTest::newRow("Сохранить, Отмена") << "actSave" << false;
    }
    void keyboardComesBackWhenADialogCloses() {
        QFETCH(QString, command);
        QFETCH(bool, accept);
        WhenModalAppears([accept](QWidget* modal) {
            // A short wait lets the modal show and take the focus first, so that closing it has
            // focus to hand back.
            QTest::qWait(50);
            // A message box is closed by its default button or, if it has none, by its first.
            // Other dialogs are accepted or rejected as the row says.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->defaultButton() ? box->defaultButton()->click()
                                     : box->buttons().first()->click();
            else if (accept)
                qobject_cast<QDialog*>(modal)->accept();
            else
                qobject_cast<QDialog*>(modal)->reject();
        });
        // Returns only after the dialog has closed, since the dialog runs modally inside the
        // trigger.
        Act(command.toLatin1().constData())->trigger();
        ExpectKeysReachTheWindow();
    }

    // An error box over a dialog gives the keyboard back to the dialog, not the window.
    void keyboardGoesBackToTheDialogBeneathAnErrorBox() {
        bool dialogHadKeys = false;
        WhenModalAppears(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QDialog*>(modal);
                // A minimum of 4 above a maximum of 2 is refused on OK with an error box over the
                // dialog.
                TypeInto(dialog->findChild<QWidget*>(QStringLiteral("seContinueLifeMin")), "4");
                TypeInto(dialog->findChild<QWidget*>(QStringLiteral("seContinueLifeMax")), "2");
                auto box = AnswerMessageBox();
                dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                QVERIFY(box->shown);
                // Once the box is answered, the focus must return to the dialog, which is still
                // open.
                QTRY_COMPARE(QGuiApplication::focusWindow(), dialog->windowHandle());
                dialogHadKeys = true;
                // Rejected, so the window's rules stay as they were and the check below can run.
                dialog->reject();
            },
            Is<QDialog>);
        Act("actOptions")->trigger();
        QVERIFY(dialogHadKeys);
        ExpectKeysReachTheWindow();
    }

    // The mouse went from the button to the dialog and the dialog closed
    // elsewhere: the button is no longer lit.
    void toolButtonIsNotLitOnceItsDialogCloses() {
        QToolButton* button = Button("ToolButton8");
        // The button's centre in window coordinates, used both to hover over it and to click it.
        const QPoint on = button->mapTo(window.get(), button->rect().center());
        QCursor::setPos(window->mapToGlobal(on));
        // Both the cursor position and a move event are given, so the button sees the mouse
        // arrive.
        QTest::mouseMove(window->windowHandle(), on);
        QTRY_VERIFY(button->underMouse());
        WhenModalAppears(
            [](QWidget* modal) {
                const QPoint inside = modal->rect().center();
                // The pointer is left inside the dialog, away from the button, when the dialog
                // closes.
                QCursor::setPos(modal->mapToGlobal(inside));
                QTest::mouseMove(modal->windowHandle(), inside);
                qobject_cast<QDialog*>(modal)->reject();
            },
            Is<QFileDialog>);
        // Clicking the button runs its open command, whose file dialog the handler above closes.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, on);
        // Moves the cursor to the window's middle, off the button.
        QCursor::setPos(window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2)));
        QTRY_VERIFY(!button->underMouse());
        // Built from the button's state the way its style would paint it; without the mouse-over
        // flag it is drawn unlit.
        QStyleOptionToolButton option;
        option.initFrom(button);
        QVERIFY(!(option.state & QStyle::State_MouseOver));
    }

    // Over a large window, whatever its place on the screen.
    void bothSettingsDialogsAreCentredOverTheWindow_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Параметры игры") << "actOptions";
        QTest::newRow("Скорость") << "actTime";
    }
    void bothSettingsDialogsAreCentredOverTheWindow() {
        QFETCH(QString, command);
        // Away from where either dialog was designed to go, within the screen.
        const QRect screen = window->screen()->availableGeometry();
        // Places the window at the bottom right of the available area, 10 pixels in from each
        // edge, counting its frame.
        window->move(screen.right() - window->frameGeometry().width() - 10,
                     screen.bottom() - window->frameGeometry().height() - 10);
        // Waits for the move to take effect, with the window's left edge beyond a fifth of the
        // screen width.
        QTRY_VERIFY(window->x() > screen.width() / 5);
        QPoint centre, windowCentre;
        // Both centres are read while the dialog is shown, and then the dialog is rejected so the
        // trigger returns.
        WhenModalAppears([&](QWidget* modal) {
            centre = modal->frameGeometry().center();
            windowCentre = window->frameGeometry().center();
            qobject_cast<QDialog*>(modal)->reject();
        });
        Act(command.toLatin1().constData())->trigger();
        // A tolerance of four pixels, summed over x and y, allows for halved sizes and frame
        // widths that round differently.
        QVERIFY2((centre - windowCentre).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("dialog centred at %1,%2, window at %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(windowCentre.x())
                                .arg(windowCentre.y())));
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
