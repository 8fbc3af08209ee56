// The tool bar at every width: each of its seven buttons is on it or in the
// menu of its extension button, and all seven are on it whenever they fit,
// whatever was done with the extension button before.
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "DesignScale.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

const char* const Commands[] = {"actClear", "actRandom", "actOpen", "actSave",
                                "actStart", "actStop",   "actStep"};

}  // namespace

class ToolBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    QToolBar* bar = nullptr;
    int designWidth = 0;

    QToolButton* Extension() const {
        return bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    }
    QAction* Command(int i) const { return Action(window.get(), Commands[i]); }
    // The commands whose buttons are on the tool bar, left to right.
    QList<QAction*> OnTheBar() const {
        QList<QAction*> shown;
        for (int i = 0; i < int(std::size(Commands)); ++i)
            if (bar->widgetForAction(Command(i))->isVisible()) shown << Command(i);
        return shown;
    }
    void SetWidth(int width) {
        window->resize(width, window->height());
        QCoreApplication::processEvents();
    }
    // A real press and release on the extension button; the menu it opened, if any.
    QMenu* ClickExtension() {
        const QPoint at = Extension()->mapTo(window.get(), Extension()->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    void CloseMenu() {
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::activePopupWidget());
    }
    // All seven on the bar, no extension button, the sizes as designed.
    void ExpectAllSeven() {
        QCOMPARE(OnTheBar().size(), 7);
        QVERIFY(!Extension()->isVisible());
        QCOMPARE(bar->height(), designscale::Scaled(window.get(), 29));
        for (int i = 0; i < int(std::size(Commands)); ++i)
            QCOMPARE(bar->widgetForAction(Command(i))->size(),
                     designscale::Scaled(window.get(), QSize(80, 24)));
    }
    // Every command on the bar or in the menu, in order, the menu only when needed.
    void ExpectEveryCommandReachable() {
        const QList<QAction*> shown = OnTheBar();
        if (shown.size() == 7) {
            QVERIFY(!Extension()->isVisible());
            return;
        }
        QVERIFY(Extension()->isVisible());
        QMenu* menu = ClickExtension();
        QVERIFY2(menu, "the extension button opens no menu");
        QCOMPARE(shown.size() + menu->actions().size(), 7);
        for (int i = 0; i < 7; ++i) {
            QAction* item = i < shown.size() ? shown[i] : menu->actions()[i - shown.size()];
            QCOMPARE(item, Command(i));  // so caption and enabled state are the command's
        }
        QVERIFY(!Extension()->isChecked());
        QCOMPARE(bar->height(), designscale::Scaled(window.get(), 29));
        CloseMenu();
    }

  private slots:
    void init() {
        ResetEngineState();
        window = ShowMainWindow();
        QVERIFY(window);
        bar = window->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        QVERIFY(Extension());
        designWidth = window->width();
    }
    void cleanup() {
        CloseMenu();
        window.reset();
    }

    void everyCommandIsReachableAtEveryWidth_data() {
        QTest::addColumn<int>("width");
        for (const int width : {1280, 557, 530, 480, 430, 400, 350, 300, 250, 200, 150, 100})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void everyCommandIsReachableAtEveryWidth() {
        QFETCH(int, width);
        ExpectAllSeven();
        SetWidth(width);
        if (window->width() >= bar->sizeHint().width()) ExpectAllSeven();
        ExpectEveryCommandReachable();
        SetWidth(designWidth);
        ExpectAllSeven();
    }

    // While running, "Стоп" is the one enabled item of the menu, and it stops the run.
    void stopFromTheMenuOfANarrowWindow() {
        QTest::keyClick(window.get(), Qt::Key_F2);
        SetWidth(300);
        QMenu* menu = ClickExtension();
        QVERIFY(menu);
        QAction* stop = Command(5);
        QVERIFY(menu->actions().contains(stop));
        for (QAction* item : menu->actions()) QCOMPARE(item->isEnabled(), item == stop);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(stop).center());
        QCoreApplication::processEvents();
        QVERIFY(!window->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());
        QVERIFY(Command(4)->isEnabled());
    }

    // Clicks on the extension button at small sizes, then maximised or
    // widened back: all seven come back and the extension button goes.
    void allSevenComeBackWhenTheyFit_data() {
        QTest::addColumn<QList<int>>("widths");  // a click on the extension button at each
        QTest::addColumn<int>("finalWidth");
        QTest::newRow("one click, maximised") << QList<int>{400} << 1280;
        QTest::newRow("one click, back to the design size") << QList<int>{400} << 0;
        QTest::newRow("two clicks, back to the design size") << QList<int>{400, 400} << 0;
        QTest::newRow("clicks at two sizes, maximised") << QList<int>{450, 250} << 1280;
        QTest::newRow("a click at the width that just fits less") << QList<int>{530} << 0;
    }
    void allSevenComeBackWhenTheyFit() {
        QFETCH(QList<int>, widths);
        QFETCH(int, finalWidth);
        for (const int width : widths) {
            SetWidth(width);
            if (!Extension()->isVisible()) continue;
            ClickExtension();
            CloseMenu();
        }
        SetWidth(finalWidth ? finalWidth : designWidth);
        ExpectAllSeven();
        SetWidth(300);  // and the menu still works afterwards
        ExpectEveryCommandReachable();
    }

    // Pressed without the mouse, as assistive technology does.
    void aPressWithoutTheMouseOpensTheMenuToo() {
        SetWidth(300);
        Extension()->click();
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(!Extension()->isChecked());
        CloseMenu();
        SetWidth(1280);
        ExpectAllSeven();
    }
};

QTEST_MAIN(ToolBarTest)
#include "ToolBarTest.moc"
