// "Вызов справки" of the real program under Xvfb, chosen from its menu with
// the mouse and keys: the desktop's handler for CHM files, a stub registered
// in a private XDG data and config home, must be handed the help file that
// lies beside the program's real executable.
// TAMBRIS_HELP_PROGRAM names another program to start (an installed one,
// perhaps through a link); by default it is the one of this build.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "XServer.h"

namespace {

QString Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(10000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

class HelpHandlerTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QString program = qEnvironmentVariableIsSet("TAMBRIS_HELP_PROGRAM")
                          ? qEnvironmentVariable("TAMBRIS_HELP_PROGRAM")
                          : QStringLiteral(TAMBRIS_EXE);

    QString Recorded() const {
        QFile file(home.filePath(QStringLiteral("opened")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private slots:
    // The stub handler records the file it is asked to open, one line each time.
    void initTestCase() {
        QVERIFY(home.isValid());
        const QString recorder = home.filePath(QStringLiteral("record-help"));
        QVERIFY(WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"${0%/*}/opened\"\n"));
        QVERIFY(QFile::setPermissions(recorder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("data/applications")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config")));
        QVERIFY(WriteFile(
            home.filePath(QStringLiteral("data/applications/help-recorder.desktop")),
            "[Desktop Entry]\nType=Application\nName=Help recorder\nExec=" + recorder.toUtf8() +
                " %f\nMimeType=application/vnd.ms-htmlhelp;\nNoDisplay=true\n"));
        QVERIFY(WriteFile(home.filePath(QStringLiteral("config/mimeapps.list")),
                          "[Default Applications]\n"
                          "application/vnd.ms-htmlhelp=help-recorder.desktop\n"));
    }

    void helpCommandHandsTheFileBesideTheProgramToTheDesktop() {
        const QString expected =
            QFileInfo(QFileInfo(program).canonicalFilePath()).absolutePath() + "/Tambris.chm";
        QVERIFY2(QFileInfo(expected).isFile(), qPrintable(expected + " is missing"));

        QProcess tambris;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "XDG_DATA_DIRS"})
            env.remove(QString::fromLatin1(name));  // a plain desktop: xdg-open decides
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        tambris.setProcessEnvironment(env);
        tambris.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tambris.start(program, {});
        QVERIFY(tambris.waitForStarted());
        auto stop = qScopeGuard([&] {
            tambris.kill();
            tambris.waitForFinished();
        });

        QString window;
        QElapsedTimer clock;
        clock.start();
        while (window.isEmpty() && clock.elapsed() < 15000) {
            window = Xdotool({"search", "--onlyvisible", "--pid",
                              QString::number(tambris.processId()), "--name", "^Тамбрис$"})
                         .section(QLatin1Char('\n'), -1);
            QTest::qWait(100);
        }
        QVERIFY2(!window.isEmpty(), "no window");
        QTest::qWait(500);  // the first paint
        QProcessEnvironment geometry;
        for (const QString& line :
             Xdotool({"getwindowgeometry", "--shell", window}).split(QLatin1Char('\n'))) {
            const auto parts = line.split(QLatin1Char('='));
            if (parts.size() == 2) geometry.insert(parts[0], parts[1]);
        }
        const int x = geometry.value("X").toInt(), y = geometry.value("Y").toInt();

        // "Игра" is the first title of the menu bar, at the window's top left;
        // two steps right open "Справка", whose first item is "Вызов справки".
        Xdotool({"mousemove", QString::number(x + 16), QString::number(y + 10)});
        QTest::qWait(100);
        Xdotool({"click", "1"});
        QTest::qWait(300);
        for (const char* key : {"Right", "Right", "Return"}) {
            Xdotool({"key", QString::fromLatin1(key)});
            QTest::qWait(200);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Recorded().isEmpty(), 15000);
        QCOMPARE(Recorded(), expected + QLatin1Char('\n'));
        QVERIFY2(tambris.state() == QProcess::Running, "the program ended");
    }
};

int main(int argc, char** argv) {
    XServer server;
    if (!server.isRunning()) {
        qCritical("Xvfb did not start");
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    QCoreApplication app(argc, argv);
    HelpHandlerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HelpHandlerTest.moc"
