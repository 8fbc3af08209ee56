// The main window driven through its real actions, keys, mouse and dialogs.
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListView>
#include <QMenuBar>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include "FieldImage.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

QByteArray ReadAll(const QString& path) {
    // Empty when the file cannot be opened, so a missing file compares unequal to any expected
    // content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Takes the URLs that would go to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Every URL passed to open, in order, so a test can check that exactly one was handed over.
    QList<QUrl> opened;
  public slots:
    // Named open because setUrlHandler is given this slot's name, and the URL is delivered to it.
    void open(const QUrl& url) { opened << url; }
};

// The regions of the paint events a widget gets.
class PaintRecorder : public QObject {
  public:
    // Watches only this widget; Qt drops the filter when the recorder is destroyed.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;
    // Adds up the area of every rectangle of every recorded region, in 64 bits. Overlapping paints
    // count each time, so the sum is an upper bound on what was repainted.
    qint64 Area() const {
        qint64 area = 0;
        for (const QRegion& region : regions)
            for (const QRect& rect : region) area += qint64{rect.width()} * rect.height();
        return area;
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Records only: returning false lets the paint go on as normal.
        if (event->type() == QEvent::Paint) regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// Each test gets a fresh window on an empty field with the default rules and a temporary folder
// for files. Pictures are checked against the reference painting of the same field over the
// window's background.
class MainFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    FieldImage* img = nullptr;
    QTemporaryDir dir;

    QToolButton* Button(const char* name) {
        return window->findChild<QToolButton*>(QString::fromLatin1(name));
    }

    // The reference drawing: the live cells painted as polygons over the window's background.
    QImage ExpectedPicture() const {
        return fieldpicture::PaintLiveCellsByPolygon(window->background(), window->field());
    }
    // The picture shown, in the form of ExpectedPicture whatever form it is kept in.
    QImage ShownPicture() const { return img->picture().convertToFormat(QImage::Format_RGB32); }

    // The classes of the program's visible top-level widgets but the main window.
    QString OtherVisibleWindows() const {
        // Empty when only the main window is visible, which the file dialog tests require once a
        // dialog has closed.
        QStringList others;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != window.get())
                others << QString::fromLatin1(widget->metaObject()->className());
        return others.join(QStringLiteral(", "));
    }

    // Sent as real press and release events; QTest::mouseClick would take
    // (0, 0) for "the widget's centre".
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF local(x, y), global = img->mapToGlobal(local);
        // The press holds the button; the release reports that button with none held.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(img, &press);
        QApplication::sendEvent(img, &release);
    }

    void ChooseFile(const QString& path, std::function<void()> command,
                    bool confirmOverwrite = false) {
        // Null unless an overwrite is expected. The Yes answer is arranged before the command so
        // that the confirmation box is answered.
        std::shared_ptr<SeenBox> confirmation;
        if (confirmOverwrite) confirmation = AnswerMessageBox(QMessageBox::Yes);
        WhenModalAppears([=](QWidget* modal) { AcceptFileDialog(modal, path); }, Is<QFileDialog>);
        command();
        // The confirmation must really have been asked.
        if (confirmation) QVERIFY(confirmation->shown);
    }

  private slots:
    void init() {
        ResetEngineState();
        // Shown with no pattern argument, so the field starts empty.
        window = ShowMainWindow();
        QVERIFY(window);
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        QVERIFY(img);
    }
    void cleanup() { window.reset(); }

    void startsStoppedWithEmptyFieldAndDefaultRules() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Тамбрис"));
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 3 до 3, зарождение при 2 соседей"));
        // Ten frames a second gives 1000 / 10 = 100 ms per tick, the interval checked below.
        QCOMPARE(window->frameRate(), 10);
        auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer"));
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 100);
        // The picture widget's size, and its place within the scroll view, eight pixels up and to
        // the left.
        QCOMPARE(img->size(), QSize(1080, 675));
        QCOMPARE(img->pos(), QPoint(-8, -8));
        // With no live cells, the picture is the background itself.
        QCOMPARE(img->picture(), window->background());
        QCOMPARE(window->background().convertToFormat(QImage::Format_RGB32),
                 fieldpicture::MakeBackground(life::TCellField{}));
        QCOMPARE(window->background().format(),
                 QImage::Format_Indexed8);  // a quarter of the memory
        QCOMPARE(life::LiveCellCount(window->field()), 0);
    }

    void toolBarAndMenusFollowTheRunState() {
        // Enabled only while stopped.
        const char* stoppedOnly[] = {"actStart", "actClear",   "actRandom", "actOpen",
                                     "actSave",  "actOptions", "actStep"};
        // Enabled in both states.
        const char* always[] = {"actTime", "actExit", "actAbout", "actHelp"};
        const QStringList buttonTexts = {"Очистить", "Случайно", "Открыть", "Сохранить",
                                         "Пуск",     "Стоп",     "Шаг"};
        const char* buttons[] = {"ToolButton3", "ToolButton4", "ToolButton8", "ToolButton5",
                                 "ToolButton1", "ToolButton2", "ToolButton7"};
        for (int i = 0; i < 7; ++i) QCOMPARE(Button(buttons[i])->text(), buttonTexts[i]);
        QVERIFY(window->findChild<QWidget*>(QStringLiteral("Splitter2")));

        // Stop, start, stop: the stopped state is checked both at the start and after a run.
        for (bool running : {false, true, false}) {
            Action(window.get(), running ? "actStart" : "actStop")->trigger();
            for (const char* name : stoppedOnly)
                QCOMPARE(Action(window.get(), name)->isEnabled(), !running);
            for (const char* name : always) QVERIFY(Action(window.get(), name)->isEnabled());
            QCOMPARE(Action(window.get(), "actStop")->isEnabled(), running);
            for (int i = 0; i < 7; ++i)
                QCOMPARE(Button(buttons[i])->isEnabled(), running == (i == 5));
        }
    }

    // Right-clicks where Qt's main window would offer to hide the tool bar.
    void noMenuHidesOrMovesTheToolBar() {
        auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        QVERIFY(!toolBar->isMovable());
        QVERIFY(!toolBar->isFloatable());
        const QList<QWidget*> targets = {window->menuBar(), toolBar, Button("ToolButton1"),
                                         window->findChild<QWidget*>(QStringLiteral("Splitter2"))};
        for (QWidget* target : targets) {
            QString popup = QStringLiteral("none");
            // A zero-delay single shot runs from whatever event loop spins next, so a context menu
            // opened by the click is caught and closed inside its own loop. With no popup, the
            // text stays "none".
            QTimer::singleShot(0, window.get(), [&] {  // also runs inside a menu's own loop
                if (QWidget* menu = QApplication::activePopupWidget()) {
                    popup = QString::fromLatin1(menu->metaObject()->className());
                    menu->close();
                }
            });
            // Two pixels in from the left and three up from the bottom of each target, in window
            // coordinates.
            const QPoint at = target->mapTo(window.get(), QPoint(2, target->height() - 3));
            QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
            // Lets the single shot run when no menu loop did.
            QCoreApplication::processEvents();
            QCOMPARE(popup, QStringLiteral("none"));
            QVERIFY(toolBar->isVisible());
        }
    }

    void outerSizeIsTheDesignSize() {
        // 696 x 480 at 120 dpi, on the offscreen screen's 96 dpi, frame included.
        QTRY_COMPARE(window->frameGeometry().size(), QSize(557, 384));
        // The outer size includes a frame, so it must differ from the client size.
        QVERIFY(window->size() != window->frameGeometry().size());
    }

    void shortcutsBelongToTheirCommands() {
        const std::pair<const char*, QKeySequence> keys[] = {
            {"actClear", QKeySequence(Qt::Key_Delete)},
            {"actStart", QKeySequence(Qt::Key_F2)},
            {"actStop", QKeySequence(Qt::Key_F4)},
            {"actStep", QKeySequence(Qt::Key_F7)},
            {"actExit", QKeySequence(Qt::CTRL | Qt::Key_X)}};
        for (const auto& [name, key] : keys) QCOMPARE(Action(window.get(), name)->shortcut(), key);
    }

    void stepOnEmptyFieldRedrawsEmpty() {
        // A step with nothing alive leaves nothing alive, and the picture stays the background.
        Action(window.get(), "actStep")->trigger();
        QCOMPARE(life::LiveCellCount(window->field()), 0);
        QCOMPARE(img->picture(), window->background());
    }

    void randomClearAndStepShowTheField() {
        Action(window.get(), "actRandom")->trigger();
        QCOMPARE(life::LiveCellCount(window->field()), 2000);
        QCOMPARE(ShownPicture(), ExpectedPicture());
        Action(window.get(), "actStep")->trigger();
        QCOMPARE(ShownPicture(), ExpectedPicture());
        Action(window.get(), "actClear")->trigger();
        QCOMPARE(life::LiveCellCount(window->field()), 0);
        QCOMPARE(img->picture(), window->background());
    }

    // Each tick of the timer is one generation; ticks are driven by hand
    // here, and the real timer is seen to deliver them.
    void runAdvancesOnTheTimerUntilStopped() {
        auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer"));
        Click(177, 45);  // (10, 10) and (10, 12): a period-2 pair
        Click(177, 55);
        Action(window.get(), "actStart")->trigger();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 100);
        QVERIFY(!timer->isSingleShot());
        // Stopped, so that only the ticks invoked below advance the field.
        timer->stop();  // from here on, one tick at a time
        const QString expected[] = {"10 11, 11 11", "10 10, 10 12", "10 11, 11 11"};
        for (const QString& cells : expected) {
            // Invoking the signal emits it, so the window advances one generation per call,
            // alternating the pair's two phases.
            QMetaObject::invokeMethod(timer, "timeout");
            QCOMPARE(CellsOf(window->field()), cells);
            QCOMPARE(ShownPicture(), ExpectedPicture());
        }
        QCOMPARE(
            StatusText(window.get()),
            QStringLiteral(
                "Продолжение жизни от 3 до 3, зарождение при 2 соседей"));  // ticks do not refresh
                                                                            // the controls
        timer->start();
        // Counts real ticks after the restart; at 100 ms apart, two of them show that the timer
        // delivers.
        QSignalSpy ticks(timer, &QTimer::timeout);
        QTRY_VERIFY(ticks.count() >= 2);
        // The picture must match whatever generation the real ticks reached.
        Action(window.get(), "actStop")->trigger();
        QVERIFY(!timer->isActive());
        QCOMPARE(ShownPicture(), ExpectedPicture());
    }

    void keysDriveTheCommands() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        Click(177, 45);
        Click(177, 55);
        // F7 steps, F2 starts, Delete clears, F4 stops and Ctrl+X exits, the keys checked in
        // shortcutsBelongToTheirCommands.
        QTest::keyClick(window.get(), Qt::Key_F7);
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 11, 11 11"));
        QTest::keyClick(window.get(), Qt::Key_F2);
        QVERIFY(window->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());
        QTest::keyClick(window.get(), Qt::Key_Delete);  // disabled while running
        // The step left two cells, and Delete, disabled while running, must not clear them.
        QVERIFY(life::LiveCellCount(window->field()) == 2);
        QTest::keyClick(window.get(), Qt::Key_F4);
        QVERIFY(!window->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());
        QTest::keyClick(window.get(), Qt::Key_Delete);
        QCOMPARE(life::LiveCellCount(window->field()), 0);
        QTest::keyClick(window.get(), Qt::Key_X, Qt::ControlModifier);
        // Ctrl+X closes the window through the event loop, hence the wait.
        QTRY_VERIFY(!window->isVisible());
    }

    // A field shown again paints nothing; a cell changed in view repaints
    // the tiles round it; one out of view nothing, until it comes into view
    // or the picture is asked for.
    void showingAFieldRepaintsOnlyWhatChangedInView() {
        const fieldpicture::LiveCellPainter painter(window->background());
        life::TCellField field;
        // Sets every third byte to 1, so the first showing paints many cells.
        for (std::size_t i = 0; i < field.bytes.size(); ++i) field.bytes[i] = i % 3 == 0;
        img->showField(field, painter);
        QCoreApplication::processEvents();
        // Installed after the first showing and its paints, so it records only what later showings
        // cause.
        PaintRecorder paints(img);
        img->showField(field, painter);
        QCoreApplication::processEvents();
        QCOMPARE(paints.regions.size(), 0);

        field(10, 10) ^= 1;  // centred on (177, 45)
        img->showField(field, painter);
        QCoreApplication::processEvents();
        QVERIFY(!paints.regions.isEmpty());
        QVERIFY(paints.regions.first().contains(QPoint(177, 45)));
        // The bound is 3 × 18 by 3 × 10 pixels, 1620 in all, so only the surroundings of the
        // changed cell may be repainted.
        QVERIFY2(paints.Area() <= 3 * 18 * 3 * 10, qPrintable(QString::number(paints.Area())));

        paints.regions.clear();
        field(60, 134) ^= 1;  // centred on (1077, 665), out of view
        // The cell's centre lies outside the part of the picture in view at the start.
        QVERIFY(!img->shownPart().contains(1077, 665));
        img->showField(field, painter);
        QCoreApplication::processEvents();
        QCOMPARE(paints.regions.size(), 0);
        auto* view = window->findChild<QScrollArea*>(QStringLiteral("sb"));
        // Scrolling to the far corner brings the changed cell into view.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTRY_VERIFY(img->shownPart().contains(1077, 665));
        const QRect around(1060, 650, 20, 25);
        const QImage expected = fieldpicture::PaintLiveCellsByPolygon(window->background(), field);
        // What is drawn around the cell once it is in view matches the reference, so the change is
        // painted as it comes into view.
        QCOMPARE(img->grab(around).toImage().convertToFormat(QImage::Format_RGB32),
                 expected.copy(around));
        // Asking for the whole picture brings it up to date, including parts never shown.
        QCOMPARE(img->picture(), expected);
    }

    // Real presses on the picture, on a fresh field; which cell is picked
    // everywhere is checked on the pure picking in the picture tests.
    void clickPicksTheNearestCell_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("cells");
        const int left = Qt::LeftButton;
        QTest::newRow("centre of 10 10") << QPoint(177, 45) << left << "10 10";
        // The point lies halfway between two cell centres; the cell listed first wins.
        QTest::newRow("tie with 10 12: the earlier") << QPoint(177, 50) << left << "10 10";
        QTest::newRow("just past that tie") << QPoint(177, 51) << left << "10 12";
        QTest::newRow("tie of 11 9 with 11 11") << QPoint(186, 45) << left << "11 9";
        QTest::newRow("top left corner") << QPoint(0, 0) << left << "1 1";
        QTest::newRow("top right corner") << QPoint(1079, 0) << left << "60 2";
        QTest::newRow("bottom left corner") << QPoint(0, 674) << left << "1 135";
        QTest::newRow("farthest from any centre") << QPoint(1079, 674) << left << "60 134";
        QTest::newRow("off the picture") << QPoint(-20, 300) << left << "";
        // Other buttons change nothing, so the cell 28 60 from the preparatory left click at (500,
        // 300) stays alone.
        QTest::newRow("right button") << QPoint(177, 45) << int(Qt::RightButton) << "28 60";
        QTest::newRow("middle button") << QPoint(177, 45) << int(Qt::MiddleButton) << "28 60";
    }
    void clickPicksTheNearestCell() {
        QFETCH(QPoint, at);
        QFETCH(int, button);
        QFETCH(QString, cells);
        if (button != Qt::LeftButton) Click(500, 300);  // a picture of its own, to see it kept
        const QImage before = img->picture();
        Click(at.x(), at.y(), Qt::MouseButton(button));
        QCOMPARE(CellsOf(window->field()), cells);
        QCOMPARE(ShownPicture(), ExpectedPicture());
        // The same pixel buffer shows that the ignored click left the picture untouched, not even
        // detached from its earlier copy.
        if (button != Qt::LeftButton) QVERIFY(img->picture().constBits() == before.constBits());
    }

    void secondClickTogglesBack() {
        Click(177, 45);
        // The live cell's colour at its centre.
        QCOMPARE(img->picture().pixel(177, 45), qRgb(128, 0, 128));
        Click(177, 45);
        QCOMPARE(CellsOf(window->field()), QString());
        // Removing the only cell shows the background again.
        QCOMPARE(img->picture(), window->background());
    }

    void clickWhileRunningChangesNothing() {
        Action(window.get(), "actStart")->trigger();
        Click(500, 300);
        // The field stays empty: clicks are ignored while running.
        QCOMPARE(life::LiveCellCount(window->field()), 0);
        Action(window.get(), "actStop")->trigger();
    }

    void saveThenOpenGivesBackFieldAndRules() {
        // With the next two clicks, these make the cells 10 10, 1 1 and 60 134, as the saved file
        // below shows.
        Click(177, 45);
        Click(6, 0);
        Click(1077, 665);
        life::ContinueLifeMin = 2;  // as a loaded file could have set them
        life::BornCount = 5;
        const life::TCellField saved = window->field();

        const QString base = dir.filePath(QStringLiteral("drawn"));
        ChooseFile(base, [&] { Action(window.get(), "actSave")->trigger(); });
        const QString path = base + QStringLiteral(".tmb");  // the default suffix was added
        // The rules line comes first, then one cell per line, sorted by the first number, with
        // CRLF line ends.
        QCOMPARE(ReadAll(path), QByteArray("2 3 5\r\n1 1\r\n10 10\r\n60 134\r\n"));
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 2 до 3, зарождение при 5 соседей"));

        // Saving over it asks first.
        Click(500, 300);
        ChooseFile(
            base + QStringLiteral(".tmb"), [&] { Action(window.get(), "actSave")->trigger(); },
            true);
        // The second save also holds 28 60, from the click at (500, 300).
        QCOMPARE(ReadAll(path), QByteArray("2 3 5\r\n1 1\r\n10 10\r\n28 60\r\n60 134\r\n"));

        // Removes 28 60 from the window again. Then rules and field are reset, so the open must
        // restore both.
        Click(500, 300);
        ResetEngineState();
        Action(window.get(), "actClear")->trigger();
        ChooseFile(base + QStringLiteral(".tmb"),
                   [&] { Action(window.get(), "actOpen")->trigger(); });
        QVERIFY(window->field() != saved);  // the second save holds one more cell...
        Click(500, 300);
        QVERIFY(window->field() == saved);  // ...which a click takes away again
        // The rules came back from the file.
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 2 до 3, зарождение при 5 соседей"));
    }

    void fileDialogsAsDesignedAndCancelledDoNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("escape");  // else the "Отмена" button
        QTest::newRow("open, Esc") << "actOpen"
                                   << "Открытие файла игры" << true;
        QTest::newRow("open, Отмена") << "actOpen"
                                      << "Открытие файла игры" << false;
        QTest::newRow("save, Esc") << "actSave"
                                   << "Сохранение игры" << true;
        QTest::newRow("save, Отмена") << "actSave"
                                      << "Сохранение игры" << false;
    }
    void fileDialogsAsDesignedAndCancelledDoNothing() {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(bool, escape);
        Click(177, 45);
        bool reached = false;
        WhenModalAppears(
            [&](QWidget* modal) {
                reached = true;
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QCOMPARE(dialog->windowTitle(), title);
                QCOMPARE(dialog->nameFilters(),
                         QStringList({"Файлы игры Тамбрис (*.tmb)", "Все файлы (*)"}));
                QCOMPARE(dialog->selectedNameFilter(),
                         QStringLiteral("Файлы игры Тамбрис (*.tmb)"));
                QCOMPARE(dialog->defaultSuffix(), QStringLiteral("tmb"));
                if (escape) {
                    // Esc goes to the dialog's window, as a real key would.
                    QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
                } else {
                    auto* buttons = dialog->findChild<QDialogButtonBox*>();
                    // The dialog's own cancel button, found in its button box.
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                }
            },
            Is<QFileDialog>);
        // The handler runs inside the modal loop, so the dialog is closed by the time this
        // returns; reached shows that the handler ran at all.
        Action(window.get(), qPrintable(command))->trigger();
        QVERIFY(reached);
        // The field keeps its single clicked cell.
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10"));
        QVERIFY(!window->findChild<QFileDialog*>());  // freed with its command
        QCoreApplication::processEvents();
        // Processing events first lets deferred closes happen before looking for windows left
        // over.
        QCOMPARE(OtherVisibleWindows(), QString());
    }

    // Under "Все файлы" every file shows, also names without a dot.
    void allFilesListsEveryName_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("open") << "actOpen";
        QTest::newRow("save") << "actSave";
    }
    void allFilesListsEveryName() {
        QFETCH(QString, command);
        QTemporaryDir folder;
        // Two of the names have no dot and one has another suffix; only pair.tmb matches the first
        // filter.
        for (const char* name : {"README", "glider", "pair.tmb", "notes.txt"})
            WriteFile(folder, QString::fromLatin1(name), "3 3 2\n");
        // The sorted names in the list's current folder, so the order of listing does not matter.
        const auto names = [](QListView* list) {
            QStringList found;
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                found << list->model()->index(row, 0, list->rootIndex()).data().toString();
            found.sort();
            return found.join(QStringLiteral(", "));
        };
        bool reached = false;
        WhenModalAppears(
            [&](QWidget* modal) {
                reached = true;
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                dialog->setDirectory(folder.path());
                auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
                // Waits because the folder is read in the background; under the first filter only
                // the .tmb file shows.
                QTRY_COMPARE(names(list), QStringLiteral("pair.tmb"));
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                types->setFocus();
                // Down moves the combo to the second filter.
                QTest::keyClick(types, Qt::Key_Down);
                QCOMPARE(types->currentText(), QStringLiteral("Все файлы (*)"));
                QTRY_COMPARE(names(list), QStringLiteral("README, glider, notes.txt, pair.tmb"));
                dialog->reject();
            },
            Is<QFileDialog>);
        Action(window.get(), qPrintable(command))->trigger();
        QVERIFY(reached);
    }

    void saveRefusesAMissingFolderAndStaysOpen() {
        // Answers the warning that the dialog raises for the missing folder.
        auto box = AnswerMessageBox();
        bool stayed = false;
        WhenModalAppears(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                dialog->setDirectory(dir.path());
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->clear();
                // A name inside a folder that does not exist.
                QTest::keyClicks(name, QStringLiteral("nosuch/drawn"));
                QTest::keyClick(name, Qt::Key_Return);
                // Read right after Return: the dialog must still be open after refusing the name.
                stayed = dialog->isVisible();
                dialog->reject();
            },
            Is<QFileDialog>);
        Action(window.get(), "actSave")->trigger();
        QVERIFY(box->shown);
        QVERIFY(stayed);
        QCOMPARE(box->icon, QMessageBox::Warning);
        // The file dialog's own text, naming the missing folder with native separators.
        QCOMPARE(box->text, QDir::toNativeSeparators(dir.filePath(QStringLiteral("nosuch"))) +
                                QStringLiteral("\nDirectory not found.\nPlease verify the "
                                               "correct directory name was given."));
        // The refused save created nothing.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nosuch"))));
    }

    // Letter by letter, so that the name field proposes names, then Enter.
    void typedFileNameLeavesOnlyTheMainWindow_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed");
        QTest::newRow("open") << "actOpen"
                              << "pair.tmb";
        QTest::newRow("save") << "actSave"
                              << "pai";
    }
    void typedFileNameLeavesOnlyTheMainWindow() {
        QFETCH(QString, command);
        QFETCH(QString, typed);
        // Removed first, so the copy succeeds when a pair.tmb is left from an earlier row.
        QFile::remove(dir.filePath(QStringLiteral("pair.tmb")));
        // The copied pattern holds 10 10 and 10 12, as the open branch below checks.
        QVERIFY(QFile::copy(QStringLiteral(TAMBRIS_PATTERNS "/pair.tmb"),
                            dir.filePath(QStringLiteral("pair.tmb"))));
        for (int round = 0; round < 2; ++round) {  // the second time finds nothing left over
            bool proposed = false;
            WhenModalAppears(
                [&](QWidget* modal) {
                    // Sent to the dialog's window, so that they go where the
                    // system would send them: to the popup while it shows.
                    qobject_cast<QFileDialog*>(modal)->setDirectory(dir.path());
                    QWindow* dialog = modal->windowHandle();
                    for (const QChar ch : typed) {
                        // Each letter is sent as its Latin-1 key.
                        QTest::keyClick(dialog, ch.toLatin1());
                        QTest::qWait(100);  // the folder is read in the background
                        // Records whether a completion popup appeared after any letter.
                        proposed = proposed || QApplication::activePopupWidget();
                    }
                    QTest::keyClick(dialog, Qt::Key_Return);
                },
                Is<QFileDialog>);
            Action(window.get(), qPrintable(command))->trigger();
            QVERIFY(proposed);
            QCoreApplication::processEvents();
            // No popup or dialog may remain visible after Return.
            QCOMPARE(OtherVisibleWindows(), QString());
            if (command == QLatin1String("actSave")) {
                // Saving "pai" adds the default suffix. The file must exist to be removed, and
                // removing it lets the second round save again without an overwrite question.
                QVERIFY(QFile::remove(dir.filePath(typed + QStringLiteral(".tmb"))));
            } else {
                QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10, 10 12"));
                // Cleared, so the second round's open is seen to load the cells again.
                Action(window.get(), "actClear")->trigger();
            }
        }
    }

    void openWithCellsBeyondTheFieldWarnsOnceThenShowsTheRest() {
        const QString path =
            WriteFile(dir, QStringLiteral("outside.tmb"), "2 3 1\n61 5\n5 136\n70 70\n10 10\n");
        auto warning = AnswerMessageBox();
        ChooseFile(path, [&] { Action(window.get(), "actOpen")->trigger(); });
        QVERIFY(warning->shown);
        QCOMPARE(warning->icon, QMessageBox::Warning);
        // One box with one button for all three dropped cells.
        QCOMPARE(warning->buttons, 1);
        QCOMPARE(warning->text, QString::fromUtf8(life::DroppedCellsWarning));
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10"));
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 2 до 3, зарождение при 1 соседей"));
        QCOMPARE(ShownPicture(), ExpectedPicture());
    }

    void failedOpenKeepsFieldRulesAndPicture() {
        const QString good =
            WriteFile(dir, QStringLiteral("good.tmb"), "2 4 1\r\n10 10\r\n11 11\r\n");
        const QString bad =
            WriteFile(dir, QStringLiteral("bad.tmb"), "1 1 1\r\n20 20\r\n21 zz\r\n");
        ChooseFile(good, [&] { Action(window.get(), "actOpen")->trigger(); });
        const life::TCellField field = window->field();
        const QImage picture = img->picture();

        auto report = AnswerMessageBox();
        ChooseFile(bad, [&] { Action(window.get(), "actOpen")->trigger(); });
        QVERIFY(report->shown);
        QCOMPARE(report->title, QStringLiteral("Tambris"));
        QCOMPARE(report->icon, QMessageBox::Critical);
        QCOMPARE(report->text, QStringLiteral("Invalid numeric input."));
        // The failed load must leave the field, picture, status and rules as the good file left
        // them.
        QVERIFY(window->field() == field);
        QCOMPARE(img->picture(), picture);
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 2 до 4, зарождение при 1 соседей"));
        // The bad file's first line sets a minimum of 1, so a minimum still at 2 shows that its
        // rules were not applied.
        QCOMPARE(life::ContinueLifeMin, 2);
    }

    void missingHelpFileNamesItsFullPath() {
        const QString path =
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/Tambris.chm");
        // The test requires that no help file stands beside the test program.
        QVERIFY(!QFile::exists(path));
        auto box = AnswerMessageBox();
        Action(window.get(), "actHelp")->trigger();
        QVERIFY(box->shown);
        QCOMPARE(box->icon, QMessageBox::Critical);
        // The message names the full path, with native separators.
        QCOMPARE(box->text,
                 QStringLiteral("Вызов справки невозможен.\nФайл \"%1\" не найден.").arg(path));
    }

    // Runs in a copy of this test program, in a folder of its own that holds
    // the help file: nothing is ever written beside the test program itself.
    void presentHelpFileGoesToTheDesktopAsAFileUrl() {
        // In the first run: copy this program into a folder that holds an empty help file, then
        // run only this test there, with the variable set so the copy takes the branch below.
        if (!qEnvironmentVariableIsSet("TAMBRIS_TEST_HELP_COPY")) {
            QTemporaryDir folder;
            const QFileInfo self(QCoreApplication::applicationFilePath());
            const QString copy = folder.filePath(self.fileName());
            QVERIFY(QFile::copy(self.filePath(), copy));
            WriteFile(folder, QStringLiteral("Tambris.chm"), "");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TAMBRIS_TEST_HELP_COPY"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Naming this function alone makes the child run it between QtTest's implicit start
            // and end functions, hence three passes.
            child.start(copy, {QString::fromLatin1(QTest::currentTestFunction())});
            // Up to two minutes for the child; its merged output is shown if it fails.
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     output.constData());
            QVERIFY(output.contains("Totals: 3 passed, 0 failed"));
            return;
        }
        const QString path = QCoreApplication::applicationDirPath() + "/Tambris.chm";
        QVERIFY(QFile::exists(path));
        UrlCatcher catcher;  // stands where the desktop's handler for file URLs would
        // File URLs now go to the catcher's open slot instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        auto box = AnswerMessageBox();
        Action(window.get(), "actHelp")->trigger();
        // Unset at once, so no later test sends URLs to the catcher after it is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Exactly one URL: the help file, as a local file URL.
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCoreApplication::processEvents();
        // Events are processed so that a box posted later would show; none may appear.
        QVERIFY(!box->shown);
    }

    void aboutBoxCreditsTheProject() {
        auto box = AnswerMessageBox();
        Action(window.get(), "actAbout")->trigger();
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Tambris"));
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        const QStringList lines = box->text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        // The first line is the program's title in quotes.
        QCOMPARE(lines[0], QStringLiteral("\"Тамбрис\""));
        QCOMPARE(lines[1], QStringLiteral("Визуализация модели \"Жизнь\" Дж.Конуэя"));
        // The third line is checked only for two fixed substrings.
        QVERIFY(lines[2].contains(QStringLiteral("Tambris")));
        QVERIFY(lines[2].contains(QStringLiteral("2026")));
    }

    void commandLine_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("existing pattern")
            << QByteArray("2 3 1\r\n10 10\r\n10 12\r\n") << "10 10, 10 12"
            << QStringLiteral("Продолжение жизни от 2 до 3, зарождение при 1 соседей") << QString();
        QTest::newRow("missing file")
            << QByteArray() << QString()
            << QStringLiteral("Продолжение жизни от 3 до 3, зарождение при 2 соседей") << QString();
        QTest::newRow("cells beyond the field")
            << QByteArray("3 3 2\n61 5\n10 10\n") << "10 10"
            << QStringLiteral("Продолжение жизни от 3 до 3, зарождение при 2 соседей")
            << QString::fromUtf8(life::DroppedCellsWarning);
        QTest::newRow("unreadable number")
            << QByteArray("3 3 2\n10 10\n1 ?\n") << QString()
            << QStringLiteral("Продолжение жизни от 3 до 3, зарождение при 2 соседей")
            << QStringLiteral("Invalid numeric input.");
    }
    void commandLine() {
        QFETCH(QByteArray, content);
        QFETCH(QString, cells);
        QFETCH(QString, status);
        QFETCH(QString, message);
        // The window from init is dropped, since the command line is read when a window is made.
        window.reset();
        const QString name = QStringLiteral("arg.tmb");
        // Removed so that the missing-file row really has no file.
        QFile::remove(dir.filePath(name));
        if (!content.isEmpty()) WriteFile(dir, name, content);
        // The argument is relative to the current folder.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto box = AnswerMessageBox();
        // The second argument is given only to be ignored; the first alone is loaded.
        window = ShowMainWindow({QStringLiteral("tambris"), name, QStringLiteral("ignored.tmb")});
        QVERIFY(window);
        // Restored at once, so later tests do not run in the temporary folder.
        QDir::setCurrent(previous);
        // Waits, since the box may appear after the window; with no message, no box may show.
        QTRY_COMPARE(box->shown, !message.isEmpty());
        if (box->shown) QCOMPARE(box->text, message);
        QCOMPARE(CellsOf(window->field()), cells);
        QCOMPARE(StatusText(window.get()), status);
        // Looked up again because the window is new.
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        QCOMPARE(ShownPicture(), ExpectedPicture());
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
