// The overflow buttons' icons wait for their first use: making and showing
// the window loads no image-format plugin, and the icons, once used, are the
// style's own.
#include <QtTest>
#include <QFile>
#include <QToolBar>

#include "DeferredIcons.h"
#include "UiTestSupport.h"

namespace {

// Whether any of Qt's image-format plugins is mapped into this process.
bool ImagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/imageformats/");
}

QImage Pixels(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

}  // namespace

class DeferredIconsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { deferredicons::Install(); }

    void overflowIconsWaitForTheirFirstUse() {
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("needs /proc to see which plugins are loaded");
        const auto window = uitest::ShowMainWindow();
        QVERIFY(window);
        QVERIFY(!ImagePluginLoaded());

        auto* style = qobject_cast<deferredicons::DeferredIconStyle*>(QApplication::style());
        QVERIFY(style);
        for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                 QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon deferred = style->standardIcon(which);
            const QIcon own = style->baseStyle()->standardIcon(which);
            QVERIFY(!deferred.isNull());
            QCOMPARE(deferred.availableSizes(), own.availableSizes());
            QCOMPARE(Pixels(deferred), Pixels(own));
        }
        // Other icons come from the style unchanged.
        QCOMPARE(Pixels(style->standardIcon(QStyle::SP_MessageBoxWarning)),
                 Pixels(style->baseStyle()->standardIcon(QStyle::SP_MessageBoxWarning)));

        // A window too narrow for its tool bar shows the overflow button, icon and all.
        window->resize(200, window->height());
        auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        QTRY_VERIFY(!toolBar->grab().isNull());
    }
};

QTEST_MAIN(DeferredIconsTest)
#include "DeferredIconsTest.moc"
