// The error report: the full-stop rule, and a failing command shown in one box.
#include <QPushButton>
#include <stdexcept>

#include "ErrorReport.h"
#include "UiTestSupport.h"

class ErrorReportTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows trace when a full stop is appended. A message ending in a letter or digit, Cyrillic
    // included, gets one, and so does one ending in '/'. Messages ending in '.', '!', ',', a space
    // or '-' are left as they are, and an empty message stays empty.
    void fullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "File not found"
                                << "File not found.";
        QTest::newRow("digit") << "I/O error 5"
                               << "I/O error 5.";
        QTest::newRow("Cyrillic") << "Недопустимые параметры"
                                  << "Недопустимые параметры.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("blank") << "a "
                               << "a ";
        QTest::newRow("minus, above comma and below full stop") << "a-"
                                                                << "a-";
        QTest::newRow("slash, just above full stop") << "a/"
                                                     << "a/.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorreport::ReportText(message), shown);
    }

    // Guarded wraps the throwing lambda as the slot. The click still returns, and the exception's
    // message appears once in a critical box titled Tambris with one button, ending in a full
    // stop.
    void aFailingActionIsShownAndTheLoopGoesOn() {
        QWidget owner;
        QPushButton button(&owner);
        QObject::connect(&button, &QPushButton::clicked, &owner, errorreport::Guarded(&owner, [] {
            throw std::runtime_error("Disk full");
        }));
        // Set up before the click, so the box opened inside click is answered and recorded.
        auto box = uitest::AnswerMessageBox();
        button.click();
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Tambris"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->buttons, 1);
        QCOMPARE(box->text, QStringLiteral("Disk full."));
    }
};

QTEST_MAIN(ErrorReportTest)
#include "ErrorReportTest.moc"
