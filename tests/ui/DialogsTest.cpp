// The rules and speed dialogs, opened from the main window's menu commands.
#include <algorithm>

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include "OptionsForm.h"
#include "SpeedForm.h"
#include "UiTestSupport.h"

using namespace uitest;

// Each test slot gets a fresh main window from init, after the engine state is reset. The tests
// below take survival from 3 to 3, birth at 2 and a rate of 10 frames a second as the starting
// state. Cleanup destroys the window before the next slot.
class DialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    // Temporary directory for pattern files that a test writes. It is removed when the test object
    // is destroyed.
    QTemporaryDir dir;

    // Finds a spin box by its object name. The result is null if the dialog has no child by that
    // name.
    static QSpinBox* Spin(QWidget* dialog, const char* name) {
        return dialog->findChild<QSpinBox*>(QString::fromLatin1(name));
    }
    // Clicks the named push button with the left mouse button, so the press goes through the
    // button's own click handling.
    static void Press(QWidget* dialog, const char* button) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    // The main window's timer, found by object name. Its interval is the frame period that the
    // speed dialog sets: 100 ms for 10 frames a second, 20 ms for 50.
    QTimer* Timer() { return window->findChild<QTimer*>(QStringLiteral("Timer")); }

    // Runs `command` and hands the dialog it opens to `use`, which must close it.
    void WithDialog(const char* command, std::function<void(QDialog*)> use) {
        // The handler is registered before the command runs because the dialog is modal and opens
        // inside the trigger. The reached flag proves the handler actually ran. The final check
        // proves that use closed the dialog rather than leaving it open.
        bool reached = false;
        WhenModalAppears([&](QWidget* modal) {
            reached = true;
            // qobject_cast yields null when the modal widget is not a QDialog.
            use(qobject_cast<QDialog*>(modal));
        });
        Action(window.get(), command)->trigger();
        QVERIFY(reached);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Sets the three rule values through the rules dialog and accepts with OK. Callers pass values
    // inside 1..6 with min not above max; other values would be refused or pulled into range, as
    // the tests below show.
    void SetRules(int min, int max, int born) {
        WithDialog("actOptions", [&](QDialog* d) {
            TypeInto(Spin(d, "seContinueLifeMin"), QString::number(min));
            TypeInto(Spin(d, "seContinueLifeMax"), QString::number(max));
            TypeInto(Spin(d, "seBornCount"), QString::number(born));
            Press(d, "btnOK");
        });
    }

  private slots:
    // Resets the engine's shared state, including the life:: rule values the tests read. This runs
    // before the window is shown, so each slot starts from the same defaults whatever earlier
    // slots stored.
    void init() {
        ResetEngineState();
        window = ShowMainWindow();
        QVERIFY(window);
    }
    void cleanup() { window.reset(); }

    void rulesDialogLooksAsDesigned() {
        WithDialog("actOptions", [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Параметры игры"));
            QCOMPARE(d->minimumSize(), d->maximumSize());  // fixed size
            const std::pair<const char*, const char*> labels[] = {
                {"Label1", "Продолжение жизни при числе соседей"},
                {"Label2", "от"},
                {"Label3", "до"},
                {"Label4", "Зарождение новой жизни при числе соседей:"}};
            for (const auto& [name, text] : labels)
                QCOMPARE(d->findChild<QLabel*>(QString::fromLatin1(name))->text(),
                         QString::fromUtf8(text));
            // All three spin boxes share the range 1..6.
            for (const char* name : {"seContinueLifeMin", "seContinueLifeMax", "seBornCount"}) {
                QCOMPARE(Spin(d, name)->minimum(), 1);
                QCOMPARE(Spin(d, name)->maximum(), 6);
            }
            // The defaults after the reset: survival from 3 to 3 and birth at 2.
            QCOMPARE(Spin(d, "seContinueLifeMin")->value(), 3);
            QCOMPARE(Spin(d, "seContinueLifeMax")->value(), 3);
            QCOMPARE(Spin(d, "seBornCount")->value(), 2);
            QVERIFY(d->findChild<QPushButton*>(QStringLiteral("btnOK"))->isDefault());
            QCOMPARE(d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(),
                     QStringLiteral("Отмена"));
            // Tab order: min, max, birth, OK, Cancel. Keys go to the active
            // window, which the dialog may not be quite yet on a loaded machine.
            d->activateWindow();
            // QTRY_VERIFY keeps processing events up to its timeout until the activation arrives.
            QTRY_VERIFY(d->isActiveWindow());
            Spin(d, "seContinueLifeMin")->setFocus();
            const char* order[] = {"seContinueLifeMax", "seBornCount", "btnOK", "btnCancel"};
            for (const char* name : order) {
                // Tab is sent to whichever widget holds focus now rather than to a named widget.
                // Inside a spin box, the focus sits on its inner editor.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* focus = QApplication::focusWidget();
                // Climbs from the focused widget to the nearest ancestor with an object name. A
                // spin box's unnamed editor takes the focus, so focus in seContinueLifeMax's
                // editor resolves to seContinueLifeMax.
                while (focus && focus->objectName().isEmpty())
                    focus = focus->parentWidget();  // a spin box's editor
                QCOMPARE(focus->objectName(), QString::fromLatin1(name));
            }
            QTest::keyClick(d, Qt::Key_Escape);  // no cancel button: Esc does not close
            QVERIFY(d->isVisible());
            // Cancel closes the dialog, so WithDialog's check that no modal remains passes.
            Press(d, "btnCancel");
        });
    }

    // Min 4 above max 2 is refused with a critical box, and the typed values stay. Once max is
    // raised to 4, the same OK accepts. The untouched birth count keeps its default 2.
    void minAboveMaxIsRefusedAndTheDialogStaysOpen() {
        WithDialog("actOptions", [&](QDialog* d) {
            TypeInto(Spin(d, "seContinueLifeMin"), QStringLiteral("4"));
            TypeInto(Spin(d, "seContinueLifeMax"), QStringLiteral("2"));
            // Set up before OK, so the modal box that OK opens is answered and recorded in report
            // instead of blocking the press.
            auto report = AnswerMessageBox();
            Press(d, "btnOK");
            QVERIFY(report->shown);
            QCOMPARE(report->title, QStringLiteral("Tambris"));
            QCOMPARE(report->icon, QMessageBox::Critical);
            QCOMPARE(report->text, QStringLiteral("Недопустимые параметры."));
            QVERIFY(d->isVisible());
            QCOMPARE(Spin(d, "seContinueLifeMin")->value(), 4);
            QCOMPARE(Spin(d, "seContinueLifeMax")->value(), 2);
            TypeInto(Spin(d, "seContinueLifeMax"), QStringLiteral("4"));
            Press(d, "btnOK");
        });
        // The rules are stored only by the accepted OK, so they are checked after the dialog has
        // closed.
        QCOMPARE(life::ContinueLifeMin, 4);
        QCOMPARE(life::ContinueLifeMax, 4);
        QCOMPARE(life::BornCount, 2);
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral(
                     "Продолжение жизни от 4 до 4, зарождение при 2 соседей"));  // shown at once
    }

    // Equal bounds pass the check that min is not above max. Each birth count in 1..6 is taken,
    // both ends 1 and 6 included.
    void equalBoundsAndAnyBirthCountAreAccepted() {
        SetRules(5, 5, 1);
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 5 до 5, зарождение при 1 соседей"));
        SetRules(1, 6, 6);
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 1 до 6, зарождение при 6 соседей"));
    }

    // 0 is raised to the minimum 1 and 9 is lowered to the maximum 6. A lone minus sign, not being
    // an integer, gives the minimum 1.
    void valuesTypedOutsideTheRangeArePulledIn() {
        WithDialog("actOptions", [&](QDialog* d) {
            TypeInto(Spin(d, "seContinueLifeMin"), QStringLiteral("0"));
            TypeInto(Spin(d, "seContinueLifeMax"), QStringLiteral("9"));
            TypeInto(Spin(d, "seBornCount"), QStringLiteral("-"));    // not an integer: the minimum
            // Enter inside a field accepts through the default OK button while the focus stays in
            // the spin box. No button is pressed here.
            QTest::keyClick(Spin(d, "seBornCount"), Qt::Key_Return);  // OK by Enter, focus stays
        });
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 1 до 6, зарождение при 1 соседей"));
    }

    // A file's first line gives min, max and birth, here 0, 9 and 7. The status line shows them as
    // read, unclamped. The dialog shows them clamped into 1..6, and OK stores the clamped 1, 6 and
    // 6.
    void rulesFromAFileShowClampedAndOkStoresThem() {
        const QString path = WriteFile(dir, QStringLiteral("wild.tmb"), "0 9 7\r\n10 10\r\n");
        // The window from init is destroyed first. The new one gets the path as its argument after
        // the program name.
        window.reset();
        window = ShowMainWindow({QStringLiteral("tambris"), path});
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 0 до 9, зарождение при 7 соседей"));
        WithDialog("actOptions", [&](QDialog* d) {
            QCOMPARE(Spin(d, "seContinueLifeMin")->value(), 1);
            QCOMPARE(Spin(d, "seContinueLifeMax")->value(), 6);
            QCOMPARE(Spin(d, "seBornCount")->value(), 6);
            Press(d, "btnOK");
        });
        QCOMPARE(life::ContinueLifeMin, 1);
        QCOMPARE(life::ContinueLifeMax, 6);
        QCOMPARE(life::BornCount, 6);
    }

    // Both a Cancel click and the close box reject. Values typed into the fields are dropped, the
    // rules keep 3, 3 and 2, and the status line is unchanged on both passes.
    void cancelAndTheCloseBoxChangeNothing() {
        for (bool closeBox : {false, true}) {
            WithDialog("actOptions", [&](QDialog* d) {
                TypeInto(Spin(d, "seContinueLifeMin"), QStringLiteral("1"));
                TypeInto(Spin(d, "seBornCount"), QStringLiteral("6"));
                // The conditional operator needs both branches of one type, hence the cast of
                // close()'s bool result to void.
                closeBox ? (void)d->close() : Press(d, "btnCancel");
            });
            QCOMPARE(life::ContinueLifeMin, 3);
            QCOMPARE(life::BornCount, 2);
            QCOMPARE(StatusText(window.get()),
                     QStringLiteral("Продолжение жизни от 3 до 3, зарождение при 2 соседей"));
        }
    }

    // While a run is going, the rules command is disabled but the speed command stays enabled.
    // Stop ends the run, so cleanup finds a stopped window.
    void rulesAreOfferedOnlyWhileStopped() {
        Action(window.get(), "actStart")->trigger();
        QVERIFY(!Action(window.get(), "actOptions")->isEnabled());
        QVERIFY(Action(window.get(), "actTime")->isEnabled());
        Action(window.get(), "actStop")->trigger();
    }

    // The five items run from 50 down to 1 frame a second. The current rate 10 checks the third
    // item, index 2, and OK is the default button.
    void speedDialogOpensOnTheCurrentRate() {
        WithDialog("actTime", [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Скорость"));
            QCOMPARE(d->findChild<QGroupBox*>(QStringLiteral("rgSpeed"))->title(),
                     QStringLiteral("Частота кадров"));
            const QStringList texts = {"Не более 50 кадров в секунду",
                                       "Не более 20 кадров в секунду",
                                       "Не более 10 кадров в секунду",
                                       "Не более 5 кадров в секунду", "Не более 1 кадра в секунду"};
            // The test relies on the order that findChildren returns matching the on-screen order
            // of the listed texts.
            const auto buttons =
                d->findChild<QGroupBox*>(QStringLiteral("rgSpeed"))->findChildren<QRadioButton*>();
            QCOMPARE(buttons.size(), 5);
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(buttons[i]->text(), texts[i]);
                QCOMPARE(buttons[i]->isChecked(), i == 2);
            }
            QVERIFY(d->findChild<QPushButton*>(QStringLiteral("btnOk"))->isDefault());
            Press(d, "btnCancel");
        });
    }

    // Each row pairs an item index with its rate and its timer interval in ms, which is 1000
    // divided by the rate: 1000/20 = 50 and 1000/5 = 200.
    void eachItemGivesItsRate_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("interval");
        QTest::newRow("50") << 0 << 50 << 20;
        QTest::newRow("20") << 1 << 20 << 50;
        QTest::newRow("10") << 2 << 10 << 100;
        QTest::newRow("5") << 3 << 5 << 200;
        QTest::newRow("1") << 4 << 1 << 1000;
    }
    void eachItemGivesItsRate() {
        QFETCH(int, item);
        QFETCH(int, rate);
        QFETCH(int, interval);
        WithDialog("actTime", [&](QDialog* d) {
            // Items are reached by position among all the radio buttons in the dialog.
            QTest::mouseClick(d->findChildren<QRadioButton*>()[item], Qt::LeftButton);
            QTest::keyClick(d, Qt::Key_Return);  // the default button
        });
        // OK changes both the window's stored rate and its timer interval.
        QCOMPARE(window->frameRate(), rate);
        QCOMPARE(Timer()->interval(), interval);
        WithDialog("actTime", [&](QDialog* d) {  // reopened on the chosen item
            QVERIFY(d->findChildren<QRadioButton*>()[item]->isChecked());
            Press(d, "btnCancel");
        });
    }

    // The first item, 50, is clicked, but Cancel or Escape rejects. The rate stays 10 and the
    // interval 100 on both passes.
    void cancelAndEscapeKeepTheRate() {
        for (bool escape : {false, true}) {
            WithDialog("actTime", [&](QDialog* d) {
                QTest::mouseClick(d->findChildren<QRadioButton*>()[0], Qt::LeftButton);
                escape ? QTest::keyClick(d, Qt::Key_Escape) : Press(d, "btnCancel");
            });
            QCOMPARE(window->frameRate(), 10);
            QCOMPARE(Timer()->interval(), 100);
        }
    }

    // The speed can change mid-run. The timer keeps firing behind the modal dialog, and OK
    // switches to 50 frames a second without stopping the run.
    void changingTheSpeedWhileRunningKeepsTheRun() {
        Action(window.get(), "actRandom")->trigger();
        Action(window.get(), "actStart")->trigger();
        // The spy counts timeouts from here on. It is cleared below, so the second count measures
        // only ticks at the new interval.
        QSignalSpy ticks(Timer(), &QTimer::timeout);
        // A copy of the field taken before the dialog opens. It must differ once two ticks have
        // passed, which shows generations advance while the dialog is open.
        const life::TCellField before = window->field();
        WithDialog("actTime", [&](QDialog* d) {
            QTRY_VERIFY(ticks.count() >= 2);  // the run goes on behind the dialog
            QVERIFY(window->field() != before);
            QTest::mouseClick(d->findChildren<QRadioButton*>()[0], Qt::LeftButton);
            Press(d, "btnOk");
        });
        QVERIFY(Timer()->isActive());
        QCOMPARE(Timer()->interval(), 20);
        QVERIFY(Timer()->remainingTime() <= 20);  // in force at once, not after the next tick
        QVERIFY(Action(window.get(), "actStop")->isEnabled());
        // Step stays disabled because the run is still going.
        QVERIFY(!Action(window.get(), "actStep")->isEnabled());
        ticks.clear();
        QTRY_VERIFY(ticks.count() >= 2);
        Action(window.get(), "actStop")->trigger();
    }

    // Enter presses the focused button, and OK from anywhere else.
    void enterPressesTheFocusedButtonElseOk_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("applied");
        QTest::newRow("rules, Отмена") << "actOptions"
                                       << "btnCancel" << false;
        QTest::newRow("rules, OK") << "actOptions"
                                   << "btnOK" << true;
        QTest::newRow("rules, a field") << "actOptions"
                                        << "seContinueLifeMin" << true;
        QTest::newRow("speed, Отмена") << "actTime"
                                       << "btnCancel" << false;
        QTest::newRow("speed, OK") << "actTime"
                                   << "btnOk" << true;
        QTest::newRow("speed, an item") << "actTime"
                                        << "rbSpeed20" << true;
    }
    void enterPressesTheFocusedButtonElseOk() {
        QFETCH(QString, command);
        QFETCH(QString, focus);
        QFETCH(bool, applied);
        // The rules rows change the birth count to 5, and the speed rows pick 50 frames a second.
        // So applied shows as 5 against the default 2, or as interval 20 against the default 100.
        const bool rules = command == QLatin1String("actOptions");
        WithDialog(qPrintable(command), [&](QDialog* d) {
            if (rules)
                TypeInto(Spin(d, "seBornCount"), QStringLiteral("5"));
            else
                QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("rbSpeed50")),
                                  Qt::LeftButton);
            // The target is found by object name. For the field row, the spin box itself is given
            // focus.
            auto* target = d->findChild<QWidget*>(focus);
            target->setFocus();
            QTRY_VERIFY(target->hasFocus());
            // Enter goes to the focused widget. Cancel rejects, while OK or any other focused
            // widget ends in acceptance.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        if (rules)
            QCOMPARE(life::BornCount, applied ? 5 : 2);
        else
            QCOMPARE(Timer()->interval(), applied ? 20 : 100);
    }

    // As a radio group: the focus starts on the checked item, the arrow keys
    // move the choice with it, and Enter takes the choice with OK.
    void arrowKeysMoveTheChoice_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("chosen");
        // Keys are stored as int and cast back to Qt::Key when sent.
        const int up = Qt::Key_Up, down = Qt::Key_Down, left = Qt::Key_Left, right = Qt::Key_Right;
        // Traces: from 10, the third item, Down checks 5 and Up checks 20. Right twice gives 1.
        // Left, Left, Down goes 20, 50, then 20. Up from the first item, 50, wraps to 1, and Down
        // from the last wraps to 50. The unknown rate 7 starts on the middle item, 10.
        QTest::newRow("10, Down") << 10 << QList<int>{down} << 5;
        QTest::newRow("10, Up") << 10 << QList<int>{up} << 20;
        QTest::newRow("10, Right, Right") << 10 << QList<int>{right, right} << 1;
        QTest::newRow("10, Left, Left, Down") << 10 << QList<int>{left, left, down} << 20;
        QTest::newRow("1, Up three times") << 1 << QList<int>{up, up, up} << 20;
        QTest::newRow("50, Up goes round to the last") << 50 << QList<int>{up} << 1;
        QTest::newRow("1, Down goes round to the first") << 1 << QList<int>{down} << 50;
        QTest::newRow("7, Down from the middle item") << 7 << QList<int>{down} << 5;
    }
    void arrowKeysMoveTheChoice() {
        QFETCH(int, rate);
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        // The dialog is built directly rather than through the menu, so any rate, including one
        // that is not listed, can be set before exec.
        TfrmSpeed dialog(window.get());
        dialog.setFrameRate(rate);
        WhenModalAppears([&](QWidget* d) {
            auto* checked = d->findChild<QButtonGroup*>()->checkedButton();
            QVERIFY(checked);
            // The focus arrives after exec shows the dialog, so the comparison is polled.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(checked));
            for (const int key : keys) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            // The expected item is the position of the chosen rate in TfrmSpeed::Rates. The test
            // takes Rates to list the rates in the order of the radio buttons.
            const int item =
                int(std::find(std::begin(TfrmSpeed::Rates), std::end(TfrmSpeed::Rates), chosen) -
                    std::begin(TfrmSpeed::Rates));
            auto* expected = d->findChildren<QRadioButton*>()[item];
            QVERIFY(expected->isChecked());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(expected));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // exec runs the modal loop in which the handler fires. Accepted comes from the Enter that
        // ends the handler.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.frameRate(), chosen);
    }

    // The items are one tab stop, the checked one.
    void tabLeavesTheItemsAndComesBackToTheChecked() {
        // Tab goes from the checked item to OK, then to Cancel, then back to the checked item
        // without visiting the other four. Shift+Tab reverses the order. Escape rejects, so the
        // rate stays 10.
        WithDialog("actTime", [](QDialog* d) {
            auto* checked = d->findChild<QRadioButton*>(QStringLiteral("rbSpeed10"));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(checked));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnOk"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnCancel"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(checked));
            // Shift+Tab arrives as Key_Backtab with Shift held, so the key is sent in that form.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnCancel"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QCOMPARE(window->frameRate(), 10);
    }

    // Through the menu command as well: Down and Enter give 5 a second.
    void downAndEnterInTheSpeedDialogSetTheRate() {
        // Focus starts on the checked item, 10. Down moves the check to 5, and Enter accepts, so
        // the timer gets 1000/5 = 200 ms.
        WithDialog("actTime", [](QDialog*) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(window->frameRate(), 5);
        QCOMPARE(Timer()->interval(), 200);
    }

    // A rate not among the items checks the middle item, index 2. Accepting then gives the
    // dialog's rate 10, not the 7 that was set.
    void unknownRateSelectsTheMiddleItem() {
        TfrmSpeed dialog(window.get());
        dialog.setFrameRate(7);
        WhenModalAppears([](QWidget* d) {
            QVERIFY(d->findChildren<QRadioButton*>()[2]->isChecked());
            QTest::keyClick(d, Qt::Key_Return);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.frameRate(), 10);
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
