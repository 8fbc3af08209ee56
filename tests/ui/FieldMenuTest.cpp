// The field's own menu in the real window (right click, the Menu key,
// Shift+F10) with undo, redo, copy and paste, each enabled exactly when its
// key works; and undo steps only for commands that change something.
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include "FieldImage.h"
#include "UiTestSupport.h"

using namespace uitest;

// Each slot starts from the reset engine state, an empty clipboard and a freshly shown, active
// main window. Cleanup closes any leftover popups before destroying the window.
class FieldMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    // The field widget, found by name in init. Click takes its points in this widget's
    // coordinates.
    FieldImage* img = nullptr;
    QTemporaryDir dir;

    QAction* Act(const char* name) { return Action(window.get(), name); }
    QTimer* Timer() { return window->findChild<QTimer*>(QStringLiteral("Timer")); }

    // Waits until the window is reported active, since key events go to the active window.
    void Activate() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Sends a key, with Ctrl by default, to the focused widget, or to the window when nothing has
    // focus, after activating the window.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        Activate();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        key, modifiers);
    }
    // The point is mapped from field to window coordinates, and the click is sent to the window's
    // QWindow, so it goes through normal event delivery.
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window->windowHandle(), button, {}, img->mapTo(window.get(), at));
    }
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    // Closing one popup can leave another active, so the loop runs until none remains.
    static void ClosePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // The items of the open menu as "text\tkey", enabled ones marked "+".
    static QStringList Items(QMenu* menu) {
        // Each entry is "-" for a separator. Otherwise it is "+" or a space for enabled or not,
        // then the text, a tab and the shortcut in native text, for example
        // "+&Копировать\tCtrl+C".
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator()
                          ? QStringLiteral("-")
                          : (action->isEnabled() ? QStringLiteral("+") : QStringLiteral(" ")) +
                                action->text() + QLatin1Char('\t') +
                                action->shortcut().toString(QKeySequence::NativeText));
        return items;
    }

    // The field menu's items, enabled or not, as the keys find them now.
    QString EnabledItems() {
        // One character per command, in the order undo, redo, copy, paste, with "+" for enabled
        // and "-" for disabled. So "+-+-" means only undo and copy are on.
        QString enabled;
        for (const char* name : {"actUndo", "actRedo", "actCopy", "actPaste"})
            enabled += Act(name)->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
        return enabled;
    }

  private slots:
    void init() {
        ResetEngineState();
        QGuiApplication::clipboard()->clear();
        window = ShowMainWindow();
        QVERIFY(window);
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        Activate();
    }
    void cleanup() {
        ClosePopups();
        window.reset();
    }

    void rightClickOpensTheFieldMenuAndChangesNoCell() {
        // The click at (177, 45) changes a cell, which gives undo something to undo and enables
        // the first item below.
        Click(QPoint(177, 45));  // a cell to undo
        const QString before = CellsOf(window->field());
        Click(QPoint(200, 100), Qt::RightButton);
        QTRY_VERIFY(OpenMenu());
        QCOMPARE(OpenMenu()->objectName(), QStringLiteral("FieldMenu"));
        QCOMPARE(Items(OpenMenu()),
                 (QStringList{QStringLiteral("+&Отменить\tCtrl+Z"),
                              QStringLiteral(" &Повторить\tCtrl+Shift+Z"), QStringLiteral("-"),
                              QStringLiteral("+&Копировать\tCtrl+C"),
                              QStringLiteral(" &Вставить\tCtrl+V")}));
        QCOMPARE(CellsOf(window->field()), before);
        // Ctrl+Y is a further shortcut of redo. Items shows only each action's first shortcut.
        QVERIFY(Act("actRedo")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    }

    void theKeyboardOpensTheFieldMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void theKeyboardOpensTheFieldMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Key and modifiers travel as int in the data table and are cast back here.
        Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(OpenMenu());
        QCOMPARE(OpenMenu()->objectName(), QStringLiteral("FieldMenu"));
        // Over the field in view.
        const QRect view = window->findChild<QWidget*>(QStringLiteral("sb"))->rect();
        // The menu's top-left corner is mapped into sb's coordinates and must fall inside its
        // rect.
        const QPoint at = window->findChild<QWidget*>(QStringLiteral("sb"))
                              ->mapFromGlobal(OpenMenu()->geometry().topLeft());
        QVERIFY(view.contains(at));
    }

    // Each item is enabled exactly when its key does something.
    void itemsAreEnabledExactlyWhenTheirKeysWork() {
        QCOMPARE(EnabledItems(), QStringLiteral("--+-"));  // nothing to undo, an empty clipboard
        auto box = AnswerMessageBox();
        // Ctrl+V is sent while paste is off, and pending events are processed. No box may appear.
        Key(Qt::Key_V);
        QCoreApplication::processEvents();
        QVERIFY(!box->shown);  // no "nothing to paste" for a key that is off
        box.reset();

        // Trace: the click enables undo ("+-+-"). Ctrl+Z clears the cell to 0 live cells and
        // enables redo ("-++-"). Ctrl+Shift+Z restores the cell ("+-+-"). Copy stays on in each
        // state shown.
        Click(QPoint(177, 45));
        QCOMPARE(EnabledItems(), QStringLiteral("+-+-"));
        Key(Qt::Key_Z);
        QCOMPARE(life::LiveCellCount(window->field()), 0);
        QCOMPARE(EnabledItems(), QStringLiteral("-++-"));
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(life::LiveCellCount(window->field()), 1);
        QCOMPARE(EnabledItems(), QStringLiteral("+-+-"));

        // Text on the clipboard enables paste. Starting a run turns off undo and paste, and
        // stopping turns them back on.
        QGuiApplication::clipboard()->setText(QStringLiteral("3 3 2\n20 20\n"));
        QCOMPARE(EnabledItems(), QStringLiteral("+-++"));
        Act("actStart")->trigger();
        QCOMPARE(EnabledItems(), QStringLiteral("--+-"));  // copy only, while running
        Act("actStop")->trigger();
        QCOMPARE(EnabledItems(), QStringLiteral("+-++"));
    }

    // The menu's items run their commands: undo a click, copy, paste.
    void itemsOfTheMenuRunTheirCommands() {
        Click(QPoint(177, 45));
        Click(QPoint(200, 100), Qt::RightButton);
        QTRY_VERIFY(OpenMenu());
        // The first Down highlights the first item, so Enter runs undo.
        QTest::keyClick(OpenMenu(), Qt::Key_Down);  // "Отменить"
        QTest::keyClick(OpenMenu(), Qt::Key_Return);
        QTRY_COMPARE(life::LiveCellCount(window->field()), 0);
        QTRY_VERIFY(!OpenMenu());

        Act("actRedo")->trigger();
        Click(QPoint(200, 100), Qt::RightButton);
        QTRY_VERIFY(OpenMenu());
        // Index 3 counts the separator: undo 0, redo 1, separator 2, copy 3, paste 4.
        OpenMenu()->actions().at(3)->trigger();  // "Копировать"
        ClosePopups();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.contains(QStringLiteral("rule = ")));
        // Clear empties the field. Pasting the copied text then brings back the single cell, at 10
        // 10.
        Act("actClear")->trigger();
        Click(QPoint(200, 100), Qt::RightButton);
        QTRY_VERIFY(OpenMenu());
        QVERIFY(OpenMenu()->actions().at(4)->isEnabled());
        OpenMenu()->actions().at(4)->trigger();  // "Вставить"
        ClosePopups();
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10"));
    }

    // A command that changes neither the field nor the rules takes no step:
    // after it, undo still has nothing to undo.
    void aCommandThatChangesNothingTakesNoUndoStep_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Delete on an empty field") << "delete";
        QTest::newRow("OK in Параметры игры without a change") << "options";
        QTest::newRow("Открыть a bad file") << "open";
        QTest::newRow("Скорость") << "speed";
        QTest::newRow("a paste that is refused") << "paste";
        QTest::newRow("Пуск and Стоп on an empty field") << "run";
    }
    // Each row starts and ends with undo disabled. A click followed by Ctrl+Z must then leave undo
    // disabled again, which shows the command left no step behind the click.
    void aCommandThatChangesNothingTakesNoUndoStep() {
        QFETCH(QString, command);
        QVERIFY(!Act("actUndo")->isEnabled());
        std::shared_ptr<SeenBox> box;
        if (command == "delete") {
            Key(Qt::Key_Delete, Qt::NoModifier);
        } else if (command == "options") {
            // OK is pressed inside the modal loop. Is<QDialog> limits the handler to dialogs.
            WhenModalAppears(
                [](QWidget* modal) {
                    modal->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                },
                Is<QDialog>);
            Act("actOptions")->trigger();
        } else if (command == "open") {
            // The second line holds "1z" where a number is expected, so opening is refused with a
            // message box, which the test waits for.
            const QString bad = WriteFile(dir, QStringLiteral("bad.tmb"), "3 3 2\r\n10 1z\r\n");
            box = AnswerMessageBox();
            WhenModalAppears([=](QWidget* modal) { AcceptFileDialog(modal, bad); },
                             Is<QFileDialog>);
            Act("actOpen")->trigger();
            QTRY_VERIFY(box->shown);
        } else if (command == "speed") {
            WhenModalAppears([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); },
                             Is<QDialog>);
            Act("actTime")->trigger();
        } else if (command == "paste") {
            // Clipboard text that the paste refuses. The refusal shows a message box, which the
            // test waits for.
            QGuiApplication::clipboard()->setText(
                QStringLiteral("x = 1, y = 1, rule = B3/S23\no!"));
            box = AnswerMessageBox();
            Key(Qt::Key_V);
            QTRY_VERIFY(box->shown);
        } else if (command == "run") {
            Act("actStart")->trigger();
            Act("actStop")->trigger();
        }
        QVERIFY(!Act("actUndo")->isEnabled());
        Click(QPoint(177, 45));
        Key(Qt::Key_Z);  // the click, and nothing before it
        QVERIFY(!Act("actUndo")->isEnabled());
    }
};

QTEST_MAIN(FieldMenuTest)
#include "FieldMenuTest.moc"
