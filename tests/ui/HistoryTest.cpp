// Undo and redo in the real window: every command that changes the field or
// the rules is one entry, undone with Ctrl+Z and redone with Ctrl+Y or
// Ctrl+Shift+Z; and the history on its own, for its bound.
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QSpinBox>

#include "FieldHistory.h"
#include "FieldImage.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// The field and the rules, as one comparable text.
QString StateOf(const life::TCellField& field) {
    return QStringLiteral("%1 %2 %3 | %4")
        .arg(life::ContinueLifeMin)
        .arg(life::ContinueLifeMax)
        .arg(life::BornCount)
        .arg(CellsOf(field));
}

}  // namespace

// Each test gets a fresh window from init, started from a two-cell pattern with rules 3 3 2. It
// drives the window only through its actions, keys and mouse events, then reads the field and
// rules back through StateOf.
class HistoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    // Looked up again in init for each new window, since cleanup destroys the window this widget
    // belonged to.
    FieldImage* img = nullptr;
    // One folder serves the whole test object, so files written into it by the same name are
    // overwritten from row to row.
    QTemporaryDir dir;

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        // For a move, the event's own button is none while held still carries the pressed button,
        // as a real drag reports it.
        QMouseEvent event(type, at, img->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        // Sent straight to the picture widget and handled before the call returns, so each step
        // already sees the result of the one before.
        QApplication::sendEvent(img, &event);
    }
    void Click(QPoint at) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Runs the action's command directly, without a key or menu, so it works whatever has the
    // focus.
    void Trigger(const char* action) { Action(window.get(), action)->trigger(); }
    // Shortcuts reach the active window only; a dialog just closed may still
    // hold the activation for a moment.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        window->activateWindow();
        // Fails the test here rather than sending the key to a window that would ignore it.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), key, modifiers);
    }
    QTimer* Timer() { return window->findChild<QTimer*>(QStringLiteral("Timer")); }

    // Types the name and presses the dialog's accept button.
    void ChooseFile(const QString& path, const char* command = "actOpen") {
        // Registered before the trigger because the file dialog is modal: the command only returns
        // after the handler has accepted the dialog.
        WhenModalAppears([=](QWidget* modal) { AcceptFileDialog(modal, path); }, Is<QFileDialog>);
        Trigger(command);
    }

    // What the window shows follows the state after every step.
    void ExpectShown(const QString& state) {
        // The state alone would miss a picture or status bar left stale by an undo, hence the two
        // further checks.
        QCOMPARE(StateOf(window->field()), state);
        // Converted because the widget may keep its picture in another format than the reference
        // painting, and QImage compares format as well as pixels.
        QCOMPARE(img->picture().convertToFormat(QImage::Format_RGB32),
                 fieldpicture::PaintLiveCellsByPolygon(window->background(), window->field()));
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от %1 до %2, зарождение при %3 соседей")
                     .arg(life::ContinueLifeMin)
                     .arg(life::ContinueLifeMax)
                     .arg(life::BornCount));
    }

  private slots:
    void init() {
        // Rules and the random generator are global, so they are reset before each window to keep
        // rows independent of one another.
        ResetEngineState();
        // The pattern of the command line is where the history starts.
        const QString start =
            WriteFile(dir, QStringLiteral("start.tmb"), "3 3 2\r\n10 10\r\n10 12\r\n");
        // The list stands for the program's arguments: its name, then the pattern file to load.
        window = ShowMainWindow({QStringLiteral("tambris"), start});
        QVERIFY(window);
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Every test depends on this: the start pattern must have loaded with its rules before any
        // undo is checked against it.
        QCOMPARE(StateOf(window->field()), QStringLiteral("3 3 2 | 10 10, 10 12"));
    }
    void cleanup() { window.reset(); }

    void eachCommandIsOneEntry_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("after");
        QTest::newRow("click") << "click"
                               << "3 3 2 | 10 10, 10 12, 20 20";
        QTest::newRow("stroke")
            << "stroke"
            << "3 3 2 | 3 10, 4 9, 4 10, 5 9, 5 10, 6 9, 6 10, 7 9, 7 10, 10 10, 10 12";
        QTest::newRow("Очистить") << "actClear"
                                  << "3 3 2 | ";
        // The expected cells depend on the random generator, so the row leaves them empty.
        QTest::newRow("Случайно") << "actRandom" << QString();  // checked below
        QTest::newRow("Открыть") << "open"
                                 << "2 3 1 | 30 30";
        // The bad file's third line cannot be read, so the load fails after the rules and the
        // first cell have been read; the state from before must still be shown.
        QTest::newRow("Открыть, failing half way") << "open bad"
                                                   << "3 3 2 | 10 10, 10 12";
        // One generation of the pair gives its other phase.
        QTest::newRow("Шаг") << "actStep"
                             << "3 3 2 | 10 11, 11 11";
        // Five generations while running end in the same phase as a single step, because the pair
        // repeats every two.
        QTest::newRow("run") << "run"
                             << "3 3 2 | 10 11, 11 11";
        QTest::newRow("Параметры игры, OK") << "rules"
                                            << "1 6 3 | 10 10, 10 12";
        QTest::newRow("paste") << "paste"
                               << "3 4 2 | 5 5";
    }
    void eachCommandIsOneEntry() {
        QFETCH(QString, command);
        QFETCH(QString, after);
        const QString before = StateOf(window->field());
        // Written in every row, although only "open" reads it.
        const QString good = WriteFile(dir, QStringLiteral("good.tmb"), "2 3 1\r\n30 30\r\n");
        if (command == QLatin1String("click")) {
            Click({357, 95});  // (20, 20)
        } else if (command == QLatin1String("stroke")) {
            // One press, three moves and a release along the same row make a single stroke. Every
            // cell passed under it is set, and the whole stroke must undo as one entry.
            Mouse(QEvent::MouseButtonPress, {51, 45}, Qt::LeftButton);  // (3, 10)
            for (int x : {80, 100, 117}) Mouse(QEvent::MouseMove, {x, 45}, Qt::LeftButton);
            Mouse(QEvent::MouseButtonRelease, {123, 45}, Qt::NoButton);  // (7, 10)
        } else if (command == QLatin1String("open")) {
            ChooseFile(good);
        } else if (command == QLatin1String("open bad")) {
            const QString bad =
                WriteFile(dir, QStringLiteral("bad.tmb"), "1 1 1\r\n20 20\r\nzz\r\n");
            // Arranged before the open, so the error box of the failed load is answered and
            // recorded instead of blocking inside the modal loop.
            auto report = AnswerMessageBox();
            ChooseFile(bad);
            QVERIFY(report->shown);
        } else if (command == QLatin1String("run")) {
            Trigger("actStart");
            Timer()->setInterval(24 * 3600 * 1000);  // the ticks by hand: a period-2 pair
            // Invoking the signal by name emits it, so each call is one generation. After four
            // calls, an even number, the pair is back where it began.
            for (int tick = 0; tick < 4; ++tick) QMetaObject::invokeMethod(Timer(), "timeout");
            QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10, 10 12"));
            // The fifth tick leaves the other phase, which is what this row expects after the run.
            QMetaObject::invokeMethod(Timer(), "timeout");
            Trigger("actStop");
            // This branch computes no expectation of its own, so it checks that the row's
            // expectation agrees with the five ticks.
            QCOMPARE(after, QStringLiteral("3 3 2 | 10 11, 11 11"));
        } else if (command == QLatin1String("rules")) {
            WhenModalAppears(
                [](QWidget* modal) {
                    // Minimum 1, maximum 6 and born 3 are the values the row expects in both the
                    // state and the status text.
                    const int values[] = {1, 6, 3};
                    const char* names[] = {"seContinueLifeMin", "seContinueLifeMax", "seBornCount"};
                    for (int i = 0; i < 3; ++i)
                        modal->findChild<QSpinBox*>(QString::fromLatin1(names[i]))
                            ->setValue(values[i]);
                    modal->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                },
                [](QWidget* modal) { return modal->objectName() == QLatin1String("frmOptions"); });
            Trigger("actOptions");
        } else if (command == QLatin1String("paste")) {
            // The clipboard holds a rules line and then a cell line, in the pattern file's layout.
            // Ctrl+V must replace both the rules and the field as one change.
            QGuiApplication::clipboard()->setText(QStringLiteral("3 4 2\n5 5\n"));
            Key(Qt::Key_V);
        } else {
            Trigger(qPrintable(command));
        }
        if (after.isEmpty()) {  // the first random field
            life::TCellField expected;
            // The expectation is rebuilt by running the generator from seed 0, the seed from which
            // the window's first random field starts after init.
            life::RandomSeed = 0;
            life::RandomField(expected);
            after = QStringLiteral("3 3 2 | ") + CellsOf(expected);
        }
        ExpectShown(after);

        // Undo must restore both the field and the rules taken from the start pattern.
        Key(Qt::Key_Z);
        ExpectShown(before);
        Key(Qt::Key_Z);  // the command line's pattern is no entry: nothing more to undo
        ExpectShown(before);
        Key(Qt::Key_Y);
        ExpectShown(after);
        // Undo, then redo with Ctrl+Shift+Z, the second redo key, must bring the change back.
        Key(Qt::Key_Z);
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ExpectShown(after);
        Key(Qt::Key_Y);  // nothing more to redo
        ExpectShown(after);
    }

    void entriesGoBackOneByOne() {
        // Three entries on top of the start: a step, a click at (20, 20) and a clear.
        Trigger("actStep");
        Click({357, 95});
        Trigger("actClear");
        // Each undo removes one entry, newest first, so the states appear in reverse order of the
        // commands.
        const QString states[] = {"3 3 2 | 10 11, 11 11, 20 20", "3 3 2 | 10 11, 11 11",
                                  "3 3 2 | 10 10, 10 12"};
        for (const QString& state : states) {
            Key(Qt::Key_Z);
            ExpectShown(state);
        }
        // A new change after undoing drops what could have been redone.
        Trigger("actRandom");
        // Undoing the random field and redoing it once brings it back. The second redo finds
        // nothing, since step, click and clear were dropped, so the field keeps its 2000 cells.
        Key(Qt::Key_Z);
        Key(Qt::Key_Y);
        Key(Qt::Key_Y);
        QCOMPARE(life::LiveCellCount(window->field()), 2000);
    }

    void nothingWhileRunning() {
        Click({357, 95});
        Trigger("actStart");
        Timer()->setInterval(24 * 3600 * 1000);  // running, with the ticks given by hand
        QMetaObject::invokeMethod(Timer(), "timeout");
        // The state after one generation while running, which undo and redo must leave unchanged.
        const QString running = StateOf(window->field());
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier})
            Key(Qt::Key_Z, modifiers);
        Key(Qt::Key_Y);
        QCOMPARE(StateOf(window->field()), running);
        // The keys must not stop the run either.
        QVERIFY(Timer()->isActive());
        // Once stopped, a single undo takes back every generation of the run.
        Trigger("actStop");
        Key(Qt::Key_Z);  // the run
        ExpectShown(QStringLiteral("3 3 2 | 10 10, 10 12, 20 20"));
        Key(Qt::Key_Z);  // the click
        ExpectShown(QStringLiteral("3 3 2 | 10 10, 10 12"));
    }

    // The generator goes on as if there had been no undo.
    void randomAfterUndoGivesTheNextField() {
        life::TCellField first, second;
        // Generated in turn from the seed left by init, these are the first two random fields.
        life::RandomField(first);
        life::RandomField(second);
        // Resetting the seed makes the window's next random field repeat first.
        life::RandomSeed = 0;
        Trigger("actRandom");
        QVERIFY(window->field() == first);
        // Undo does not rewind the generator, so the next random field must be second.
        Key(Qt::Key_Z);
        Trigger("actRandom");
        QVERIFY(window->field() == second);
    }

    // Saving and the speed dialog are no entries.
    void saveAndSpeedAreNoEntries() {
        Click({357, 95});
        ChooseFile(dir.filePath(QStringLiteral("saved.tmb")), "actSave");
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("saved.tmb"))));
        WhenModalAppears([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); },
                         [](QWidget* modal) { return modal->objectName() == "frmSpeed"; });
        Trigger("actTime");
        Key(Qt::Key_Z);
        ExpectShown(QStringLiteral("3 3 2 | 10 10, 10 12"));
    }

    // The oldest entries go first; those kept still restore exactly.
    void historyKeepsItsLimitOfEntries() {
        life::TCellField field;
        // Used on its own, without a window: the history is built over this field and records it
        // together with the rule globals.
        history::FieldHistory history(field);
        const int changes = history::EntryLimit + 5;
        for (int i = 1; i <= changes; ++i) {
            // Each change toggles one cell, (2, 2) for i = 1, and sets BornCount to i, so each
            // recorded entry differs in both field and rules.
            field(1 + i % life::CellCols, 1 + i % life::CellRows) ^= 1;
            life::BornCount = i;
            history.Record();
        }
        // Of the EntryLimit + 5 records, the five oldest are gone.
        QCOMPARE(history.Count(), history::EntryLimit);
        life::TCellField expected = field;
        int undone = 0;
        // Undo returns false once no entry is left. Each successful undo steps back one change,
        // newest first, so i counts down from changes.
        while (history.Undo()) {
            const int i = changes - undone++;
            // Toggling the same cell again cancels the XOR, so expected follows the field
            // backwards; the five oldest toggles stay applied.
            expected(1 + i % life::CellCols, 1 + i % life::CellRows) ^= 1;
        }
        QCOMPARE(undone, history::EntryLimit);
        // The oldest kept state is the one after change number changes - EntryLimit, hence its
        // BornCount.
        QCOMPARE(life::BornCount, changes - history::EntryLimit);
        QVERIFY(field == expected);
        // Every undone entry can be redone, ending at the last BornCount, and no further.
        for (int i = 0; i < history::EntryLimit; ++i) QVERIFY(history.Redo());
        QCOMPARE(life::BornCount, changes);
        QVERIFY(!history.Redo());
    }
};

QTEST_MAIN(HistoryTest)
#include "HistoryTest.moc"
