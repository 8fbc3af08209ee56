// The window given names that are not plain files through its file dialogs:
// a clear error report, and the window goes on. A command that has not come
// back after a generous while ends the run with a failure, since a window
// stuck in a read or an open could never be closed from inside.
#include <QAbstractItemView>
#include <QFileDialog>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "UiTestSupport.h"

using namespace uitest;

namespace {

class HangGuard {
  public:
    explicit HangGuard(QString what) : what_(std::move(what)), thread_([this] { Watch(); }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

  private:
    void Watch() {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) return;
        std::fprintf(stderr, "FAIL!  : the window hung for 60 s: %s\n", qPrintable(what_));
        std::fflush(stderr);
        std::_Exit(1);
    }

    QString what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

struct Box {
    QMessageBox::Icon icon;
    QString title, text;
};

// Answers what the command shows while it runs: the file dialog with `path`,
// a question (replace the file?) with Yes, any other box with its default
// button. Each box is recorded; nothing here checks, so no failure can leave
// a dialog open. The answers are queued, so that a dialog they lead to (run
// from within them) finds the poll free.
class Answerer : public QObject {
  public:
    explicit Answerer(QString path) : path_(std::move(path)) {
        connect(&poll_, &QTimer::timeout, this, [this] { Answer(); });
        poll_.start(10);
    }
    const QList<Box>& boxes() const { return boxes_; }

  private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || answered_.contains(modal)) return;
        answered_.append(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes_.append({box->icon(), box->windowTitle(), box->text()});
        QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(modal)] {
            if (target) Act(target);
        });
    }

    void Act(QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->setDirectory(QFileInfo(path_).path());
            // The dialog is kept between commands with the last file still
            // selected; unless the name field has the focus, typing would
            // add to that selection instead of replacing it.
            for (const char* view : {"listView", "treeView"})
                if (auto* list = dialog->findChild<QAbstractItemView*>(QLatin1String(view)))
                    list->clearSelection();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->clear();
            // Typed and confirmed with Enter: the list leaves out FIFOs and
            // devices, and its Open button stays disabled for them.
            QTest::keyClicks(name, QFileInfo(path_).fileName());
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* button = box->button(QMessageBox::Yes);
            if (!button) button = box->defaultButton();
            if (!button) button = box->buttons().first();
            button->click();
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        } else {
            modal->close();
        }
    }

    QString path_;
    QTimer poll_;
    QList<QPointer<QWidget>> answered_;
    QList<Box> boxes_;
};

bool IsFifo(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

class OddFilesWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Runs `command` (answered by `path`) under the hang guard; the boxes it showed.
    QList<Box> Run(const char* command, const QString& path, QWidget* window) {
        HangGuard guard(QStringLiteral("%1 %2").arg(QLatin1String(command), path));
        Answerer answerer(path);
        Action(window, command)->trigger();
        return answerer.boxes();
    }

  private slots:
    void init() { ResetEngineState(); }

    void oddFilesGiveAnErrorReportAndTheWindowGoesOn_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("questions");  // boxes before the report
        const QString zero = dir.filePath(QStringLiteral("zero.tmb"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        const QString fifo = dir.filePath(QStringLiteral("fifo.tmb"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
        QTest::newRow("open a link to the zero device") << QByteArray("actOpen") << zero << 0;
        QTest::newRow("open a FIFO") << QByteArray("actOpen") << fifo << 0;
        QTest::newRow("save onto a FIFO") << QByteArray("actSave") << fifo << 1;
    }
    void oddFilesGiveAnErrorReportAndTheWindowGoesOn() {
        QFETCH(QByteArray, command);
        QFETCH(QString, path);
        QFETCH(int, questions);
        const auto window = ShowMainWindow();
        QVERIFY(window);
        const QString good = WriteFile(dir, QStringLiteral("good.tmb"), "2 4 1\r\n10 10\r\n");
        QVERIFY(Run("actOpen", good, window.get()).isEmpty());
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10"));

        const QList<Box> boxes = Run(command.constData(), path, window.get());
        QCOMPARE(boxes.size(), questions + 1);
        QCOMPARE(boxes.last().icon, QMessageBox::Critical);
        QCOMPARE(boxes.last().title, QStringLiteral("Tambris"));
        QCOMPARE(boxes.last().text, QStringLiteral("File access denied."));
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10"));
        QCOMPARE(StatusText(window.get()), QStringLiteral("Продолжение жизни от 2 до 4, зарождение при 1 соседей"));
        QVERIFY(IsFifo(dir.filePath(QStringLiteral("fifo.tmb"))));

        // Still working: the next file opens as any other.
        const QString next = WriteFile(dir, QStringLiteral("next.tmb"), "3 3 2\r\n20 20\r\n");
        QVERIFY(Run("actOpen", next, window.get()).isEmpty());
        QCOMPARE(CellsOf(window->field()), QStringLiteral("20 20"));
        QCOMPARE(StatusText(window.get()), QStringLiteral("Продолжение жизни от 3 до 3, зарождение при 2 соседей"));
    }
};

QTEST_MAIN(OddFilesWindowTest)
#include "OddFilesWindowTest.moc"
