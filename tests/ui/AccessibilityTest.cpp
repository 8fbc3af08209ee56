// The window and the rules dialog as assistive technology reads them: the
// accessible interfaces of the real widgets, with accessibility switched on
// as a screen reader would, and the change events they send.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QSpinBox>

#include "DesignScale.h"
#include "FieldImage.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// One DescriptionChanged event on the watched field: the description is read when the event
// arrives, so a later change to the text cannot alter what was recorded.
struct SeenChange {
    QString description;  // as the interface gives it when the event arrives
    qint64 at = 0;        // milliseconds on the test's clock
};

// Started once in initTestCase; the times it gives let the running test measure the gap between
// two updates.
QElapsedTimer Clock;
// Set to the field in init and cleared in cleanup, so events sent while a window is torn down are
// not recorded.
QObject* Watched = nullptr;
QList<SeenChange> Changes;

// Installed as the update handler for the whole run; it keeps only description changes of Watched,
// in the order they come.
void RecordUpdate(QAccessibleEvent* event) {
    if (event->type() != QAccessible::DescriptionChanged || event->object() != Watched) return;
    Changes << SeenChange{event->accessibleInterface()->text(QAccessible::Description),
                          Clock.elapsed()};
}

QString Name(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

// Every object reachable from `root` by walking the accessible children.
void Collect(QAccessibleInterface* root, QList<QObject*>& found, int depth = 0) {
    // A null child is skipped, and the depth limit of 12 ends the walk even if the tree loops back
    // on itself.
    if (!root || depth > 12) return;
    // The root is listed before its children, so the window itself is part of what is found.
    found << root->object();
    for (int i = 0; i < root->childCount(); ++i) Collect(root->child(i), found, depth + 1);
}

}  // namespace

// Each test gets a shown main window on a freshly reset engine, with img as its field widget named
// "img".
class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    FieldImage* img = nullptr;

    // Sent as real press and release events.
    void Click(int x, int y) {
        // The press and release carry both the point inside the field and its place on the screen.
        const QPointF local(x, y), global = img->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // sendEvent delivers the events at once, so the checks after Click see the new cell
        // without waiting.
        QApplication::sendEvent(img, &press);
        QApplication::sendEvent(img, &release);
    }
    QString Description() const {
        return QAccessible::queryAccessibleInterface(img)->text(QAccessible::Description);
    }
    static QString Stopped(int live) {
        return QStringLiteral("Живых клеток: %1, остановлено").arg(live);
    }

  private slots:
    // Switching the platform's accessibility on is what makes QAccessible active and its events
    // flow, as it would with a screen reader attached.
    void initTestCase() {
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        QAccessible::installUpdateHandler(RecordUpdate);
        Clock.start();
    }
    void init() {
        // The reset leaves the field empty, which the first test relies on when it expects
        // Stopped(0).
        ResetEngineState();
        window = ShowMainWindow();
        QVERIFY(window);
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        Watched = img;
        Changes.clear();
    }
    void cleanup() {
        // Cleared before the window goes, so its destruction adds nothing to Changes.
        Watched = nullptr;
        window.reset();
    }

    void windowPartsHaveNamesAndTheGapIsLeftOut() {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(img);
        QCOMPARE(field->role(), QAccessible::Graphic);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Поле"));
        QCOMPARE(Description(), Stopped(0));

        auto* toolBar = window->findChild<QWidget*>(QStringLiteral("ToolBar1"));
        QCOMPARE(QAccessible::queryAccessibleInterface(toolBar)->role(), QAccessible::ToolBar);
        QCOMPARE(Name(toolBar), QStringLiteral("Панель инструментов"));
        QCOMPARE(Name(window->findChild<QWidget*>(QStringLiteral("StatusBar"))),
                 QStringLiteral("Строка состояния"));

        QList<QObject*> tree;
        Collect(QAccessible::queryAccessibleInterface(window.get()), tree);
        QVERIFY(tree.contains(img));
        // Splitter2 must not be reachable from the window's accessible tree.
        QVERIFY(!tree.contains(window->findChild<QWidget*>(QStringLiteral("Splitter2"))));
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(toolBar);
        QStringList buttons;
        for (int i = 0; i < bar->childCount(); ++i) {
            // Each child must know its own index and its parent, or a reader walking the bar would
            // lose its place.
            QCOMPARE(bar->indexOfChild(bar->child(i)), i);
            QCOMPARE(bar->child(i)->parent()->object(), toolBar);
            // Only children named ToolButton are compared, in the order the bar gives them.
            if (!bar->child(i)->object()->objectName().startsWith(QLatin1String("ToolButton")))
                continue;
            buttons << bar->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(buttons, QStringList({"Очистить", "Случайно", "Открыть", "Сохранить", "Пуск",
                                       "Стоп", "Шаг"}));
    }

    void descriptionFollowsClicksAndSteps() {
        Click(177, 45);
        QCOMPARE(Description(), Stopped(1));
        Action(window.get(), "actStep")->trigger();  // a lone cell dies
        QCOMPARE(Description(), Stopped(0));
        Click(177, 45);
        Click(177, 55);
        Action(window.get(), "actStep")->trigger();  // the pair turns, still two cells
        QCOMPARE(Description(), Stopped(2));
        QStringList heard;
        for (const SeenChange& change : Changes) heard << change.description;
        // Five states pass, but only four events come, because the last step leaves two cells and
        // so changes no text: click 1, step 0, click 1, click 2.
        QCOMPARE(heard, QStringList({Stopped(1), Stopped(0), Stopped(1), Stopped(2)}));
    }

    // Generations advance on every timer tick, while the description may change at most once a
    // second.
    void whileRunningTheDescriptionChangesAtMostOnceASecond() {
        Action(window.get(), "actRandom")->trigger();
        int ticks = 0;
        connect(window->findChild<QTimer*>(QStringLiteral("Timer")), &QTimer::timeout, this,
                [&] { ++ticks; });
        Changes.clear();
        const qint64 started = Clock.elapsed();
        Action(window.get(), "actStart")->trigger();
        QTest::qWait(2600);
        Action(window.get(), "actStop")->trigger();
        const qint64 ran = Clock.elapsed() - started;

        // At least ten ticks in about 2.6 seconds show that the field changed far more often than
        // its description.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(Changes.size() >= 2);
        // For a run of 2600 ms this allows at most 2 + 2 = 4 changes.
        QVERIFY2(Changes.size() <= ran / 1000 + 2, qPrintable(QString::number(Changes.size())));
        QVERIFY(Changes.first().description.endsWith(QStringLiteral(", запущено")));
        // The first and the last change are left out of the spacing check; the last one comes from
        // stopping, which need not wait a second.
        for (int i = 1; i + 1 < Changes.size(); ++i) {
            QVERIFY(Changes[i].description.endsWith(QStringLiteral(", запущено")));
            QVERIFY2(Changes[i].at - Changes[i - 1].at >= 1000, qPrintable(QString::number(i)));
        }
        // After stopping, the final event names the live cells the field really holds.
        QCOMPARE(Changes.last().description, Stopped(life::LiveCellCount(window->field())));
        QCOMPARE(Description(), Changes.last().description);
    }

    void rulesDialogFieldsAreNamedByTheirLabels() {
        bool reached = false;
        // The callback runs once the rules dialog is open; reached proves that it ran at all.
        WhenModalAppears([&](QWidget* dialog) {
            reached = true;
            // The guard rejects the dialog even when a QCOMPARE returns from the callback early,
            // so the trigger below can return.
            const auto close = qScopeGuard([dialog] { qobject_cast<QDialog*>(dialog)->reject(); });
            auto widget = [dialog](const char* name) {
                return dialog->findChild<QWidget*>(QString::fromLatin1(name));
            };
            // The objects that the widget's Label relations point to.
            auto labelledBy = [&](const char* name) {
                QList<QObject*> labels;
                for (const auto& [label, relation] :
                     QAccessible::queryAccessibleInterface(widget(name))
                         ->relations(QAccessible::Label))
                    labels << label->object();
                return labels;
            };
            const std::pair<const char*, const char*> fields[] = {{"seContinueLifeMin", "Label2"},
                                                                  {"seContinueLifeMax", "Label3"},
                                                                  {"seBornCount", "Label4"},
                                                                  {"pnlContinueLife", "Label1"}};
            // Each field's accessible name is its label's text, and that label is its one and only
            // Label relation.
            for (const auto& [field, label] : fields) {
                QCOMPARE(Name(widget(field)), qobject_cast<QLabel*>(widget(label))->text());
                QCOMPARE(labelledBy(field), QList<QObject*>{widget(label)});
            }
            QCOMPARE(Name(widget("seContinueLifeMin")), QStringLiteral("от"));
            QCOMPARE(Name(widget("seContinueLifeMax")), QStringLiteral("до"));
            QCOMPARE(Name(widget("seBornCount")),
                     QStringLiteral("Зарождение новой жизни при числе соседей:"));
            QCOMPARE(Name(widget("pnlContinueLife")),
                     QStringLiteral("Продолжение жизни при числе соседей"));
            // Both bound spin boxes sit under pnlContinueLife in the accessible tree.
            for (const char* bound : {"seContinueLifeMin", "seContinueLifeMax"})
                QCOMPARE(QAccessible::queryAccessibleInterface(widget(bound))->parent()->object(),
                         widget("pnlContinueLife"));

            // Where the design puts them, as before.
            const std::pair<const char*, QRect> places[] = {
                {"Label2", {47, 48, 34, 16}},  {"seContinueLifeMin", {80, 40, 65, 26}},
                {"Label3", {167, 48, 34, 16}}, {"seContinueLifeMax", {200, 40, 65, 26}},
                {"Label4", {7, 80, 186, 49}},  {"seBornCount", {200, 88, 65, 26}},
                {"btnOK", {128, 128, 75, 25}}, {"btnCancel", {208, 128, 75, 25}}};
            for (const auto& [name, design] : places) {
                using designscale::Scaled;
                // The place inside the dialog must equal the design rectangle after
                // designscale::Scaled has scaled each of its numbers.
                QCOMPARE(QRect(widget(name)->mapTo(dialog, QPoint(0, 0)), widget(name)->size()),
                         QRect(Scaled(dialog, design.x()), Scaled(dialog, design.y()),
                               Scaled(dialog, design.width()), Scaled(dialog, design.height())));
            }
        });
        // Opens the modal dialog; the callback checks it and then closes it.
        Action(window.get(), "actOptions")->trigger();
        QVERIFY(reached);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
