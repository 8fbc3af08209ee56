// The open dialog under a system locale other than Russian (this test runs
// with LANG=C.UTF-8): Russian throughout, sizes, kinds and dates included,
// and a pattern file, with a Russian name, still read as before.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTreeView>

#include "QtTranslations.h"
#include "UiTestSupport.h"

using namespace uitest;

class FileDialogLocaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    QTemporaryDir dir;

  private slots:
    void initTestCase() {
        // The test requires the C system locale. The startup calls below then install Russian Qt
        // texts and a Russian locale, so the dialog must be Russian regardless of the system.
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        // As the program starts.
        translations::InstallRussianQtTexts(*QCoreApplication::instance());
        translations::UseRussianLocale();
    }

    void detailsAreRussianAndPatternsReadAsBefore() {
        ResetEngineState();
        // One folder and two files give the dialog three rows.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка")));
        const QString pattern =
            WriteFile(dir, QStringLiteral("образец.tmb"), "3 3 2\n10 10\n10 12\n");
        // The first line is 6 bytes, and 6-byte lines are added until the size reaches 3000: 6 +
        // 499 × 6 = 3000 bytes, and 3000/1024 shows as 2,93 kB.
        QByteArray many("3 2 4\n");
        while (many.size() < 3000) many += "20 30\n";
        WriteFile(dir, QStringLiteral("большой.tmb"), many);
        // A fixed modification time makes the date column predictable. Each file is opened
        // read-write so that setFileTime can change it.
        const QDateTime when(QDate(2025, 12, 17), QTime(10, 20));
        for (const QString& name : {QStringLiteral("образец.tmb"), QStringLiteral("большой.tmb")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
        window = ShowMainWindow();
        QVERIFY(window);

        QMap<QString, QStringList> details;  // name: size, kind, date
        QStringList headers;
        WhenModalAppears(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                dialog->setViewMode(QFileDialog::Detail);
                dialog->setDirectory(dir.path());
                auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                QVERIFY(view);
                QAbstractItemModel* model = view->model();
                // The file model fills in after the directory is set, so the test polls for three
                // rows and for a date text in the first row.
                QTRY_COMPARE(model->rowCount(view->rootIndex()), 3);
                QTRY_VERIFY(!model->index(0, 3, view->rootIndex()).data().toString().isEmpty());
                for (int column = 0; column < 4; ++column)
                    headers << model->headerData(column, Qt::Horizontal).toString();
                for (int row = 0; row < 3; ++row) {
                    QStringList texts;
                    for (int column = 1; column < 4; ++column)
                        texts << model->index(row, column, view->rootIndex()).data().toString();
                    // Rows are keyed by the name column. QMap keeps its keys sorted, which gives
                    // the name order compared below.
                    details[model->index(row, 0, view->rootIndex()).data().toString()] = texts;
                }
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(QFileInfo(pattern).fileName());  // no keys for Cyrillic letters here
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                // The accept button is found by its role rather than by its translated text.
                for (QAbstractButton* button : buttons->buttons())
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                        button->click();
            },
            Is<QFileDialog>);
        Action(window.get(), "actOpen")->trigger();

        QCOMPARE(headers.join(QStringLiteral(", ")),
                 QStringLiteral("Имя, Размер, Тип, Дата изменения"));
        QCOMPARE(details.keys().join(QStringLiteral(", ")),
                 QStringLiteral("большой.tmb, образец.tmb, папка"));
        QCOMPARE(details[QStringLiteral("папка")][0], QString());
        QCOMPARE(details[QStringLiteral("папка")][1], QStringLiteral("Папка"));
        // The folder's date is when the test made it, so only the day.month.year hour:minute shape
        // is checked.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))
                    .match(details[QStringLiteral("папка")][2])
                    .hasMatch());
        // 18 bytes is the three 6-byte lines written to the pattern file.
        QCOMPARE(details[QStringLiteral("образец.tmb")][0], QStringLiteral("18 байт"));
        QCOMPARE(details[QStringLiteral("большой.tmb")][0], QStringLiteral("2,93 кБ"));
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        for (const QString& file : {QStringLiteral("образец.tmb"), QStringLiteral("большой.tmb")})
            QCOMPARE(details[file][2], QStringLiteral("17.12.2025 10:20"));
        // No Latin letter may appear in any size, kind or date text.
        for (const QStringList& texts : details) {
            QVERIFY2(!texts.join(QLatin1Char(' ')).contains(latin), qPrintable(texts.join(" | ")));
        }

        // The file chosen through the Russian dialog, read as ever.
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10, 10 12"));
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от 3 до 3, зарождение при 2 соседей"));
    }
};

QTEST_MAIN(FileDialogLocaleTest)
#include "FileDialogLocaleTest.moc"
