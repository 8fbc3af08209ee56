// The real tambris executable in a real X server, driven only from outside:
// key presses and mouse clicks through xdotool, checks on screenshots.
#include <xcb/xcb.h>

#include <map>
#include <utility>

#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "FieldPicture.h"
#include "Generation.h"
#include "HexGeometry.h"
#include "RandomFill.h"
#include "RleFile.h"
#include "XServer.h"

namespace {

// A window manager just big enough to frame the program's windows: each is
// put into a frame with a title strip above and a border round it.
class FramingWindowManager {
  public:
    static constexpr int Border = 4, Title = 20;

    FramingWindowManager() {
        connection_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_void_cookie_t cookie =
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        ok_ = !error;
        free(error);
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Handle(); });
        poll_.start();
    }
    ~FramingWindowManager() { xcb_disconnect(connection_); }

    bool ok() const { return ok_; }
    // The frame round a client window, on the screen.
    QRect FrameOf(xcb_window_t client) const {
        const auto found = frames_.find(client);
        if (found == frames_.end()) return {};
        auto* reply = xcb_get_geometry_reply(connection_,
                                             xcb_get_geometry(connection_, found->second), nullptr);
        if (!reply) return {};
        const QRect frame(reply->x, reply->y, reply->width, reply->height);
        free(reply);
        return frame;
    }

  private:
    void Handle() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            switch (event->response_type & 0x7f) {
                case XCB_MAP_REQUEST:
                    Frame(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                    break;
                case XCB_CONFIGURE_REQUEST:
                    Configure(*reinterpret_cast<xcb_configure_request_event_t*>(event));
                    break;
            }
            free(event);
        }
        xcb_flush(connection_);
    }

    void Frame(xcb_window_t client) {
        auto* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, client), nullptr);
        if (!geometry) return;
        const xcb_window_t frame = xcb_generate_id(connection_);
        const uint32_t values[] = {
            0x404040, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame, root_, geometry->x, geometry->y,
                          geometry->width + 2 * Border, geometry->height + Title + Border, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        free(geometry);
        xcb_reparent_window(connection_, client, frame, Border, Title);
        xcb_map_window(connection_, frame);
        xcb_map_window(connection_, client);
        frames_[client] = frame;
        TellWhere(client);
    }

    // As window managers must: the client's place on the screen, after a change.
    void TellWhere(xcb_window_t client) {
        const xcb_window_t frame = frames_.at(client);
        auto* f =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame), nullptr);
        auto* c =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, client), nullptr);
        if (f && c) {
            xcb_configure_notify_event_t event{};
            event.response_type = XCB_CONFIGURE_NOTIFY;
            event.event = client;
            event.window = client;
            event.x = int16_t(f->x + Border);
            event.y = int16_t(f->y + Title);
            event.width = c->width;
            event.height = c->height;
            xcb_send_event(connection_, 0, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
        free(f);
        free(c);
    }

    void Configure(const xcb_configure_request_event_t& request) {
        const auto found = frames_.find(request.window);
        if (found == frames_.end()) {  // not framed yet: as asked
            QVector<uint32_t> values;
            for (const auto& [bit, value] : {std::pair{XCB_CONFIG_WINDOW_X, uint32_t(request.x)},
                                             {XCB_CONFIG_WINDOW_Y, uint32_t(request.y)},
                                             {XCB_CONFIG_WINDOW_WIDTH, uint32_t(request.width)},
                                             {XCB_CONFIG_WINDOW_HEIGHT, uint32_t(request.height)}})
                if (request.value_mask & bit) values << value;
            xcb_configure_window(connection_, request.window, request.value_mask & 0xF,
                                 values.constData());
            return;
        }
        // The client keeps its place in the frame; the frame follows its size.
        auto* geometry = xcb_get_geometry_reply(
            connection_, xcb_get_geometry(connection_, request.window), nullptr);
        if (!geometry) return;
        const uint32_t width =
            request.value_mask & XCB_CONFIG_WINDOW_WIDTH ? request.width : geometry->width;
        const uint32_t height =
            request.value_mask & XCB_CONFIG_WINDOW_HEIGHT ? request.height : geometry->height;
        free(geometry);
        const uint32_t client[] = {Border, Title, width, height};
        xcb_configure_window(connection_, request.window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             client);
        const uint32_t frame[] = {width + 2 * Border, height + Title + Border};
        xcb_configure_window(connection_, found->second,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, frame);
        TellWhere(request.window);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool ok_ = false;
    QTimer poll_;
    std::map<xcb_window_t, xcb_window_t> frames_;
};

QString Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(10000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

const QRgb Purple = 0xFF000000u | hexgeom::Purple;
const QRgb MoneyGreen = 0xFF000000u | hexgeom::MoneyGreen;

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QImage background = fieldpicture::MakeBackground(life::TCellField{});
    std::unique_ptr<QProcess> program;
    QString window;           // X window id
    QRect frame;              // the window on the screen
    QPoint origin;            // where picture pixel (8, 8), the first one shown, lies on the screen
    QString scale;            // QT_SCALE_FACTOR for the program, if any
    bool overSocket = false;  // no shared memory with the X server
    int k = 1;                // screen pixels per picture pixel, across and down

    QImage Screen() {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    QPoint OnScreen(int x, int y) const { return origin + k * QPoint(x - 8, y - 8); }
    QPoint CellOnScreen(int c, int r) const {
        const auto centre = hexgeom::CellCenter(c, r);
        return OnScreen(int(centre.X), int(centre.Y));
    }
    QRgb CellColour(const QImage& screen, int c, int r) const {
        return screen.pixel(CellOnScreen(c, r));
    }

    // Cells wholly in view at the window's starting size.
    static constexpr int ViewCols = 26, ViewRows = 50;

    // `home`, when given, is the program's home and working folder.
    void Start(const QStringList& arguments = {}, const QString& home = {}) {
        program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        if (!scale.isEmpty()) env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        if (overSocket) env.insert(QStringLiteral("QT_XCB_NO_MITSHM"), QStringLiteral("1"));
        if (!home.isEmpty()) {
            env.insert(QStringLiteral("HOME"), home);
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
                env.remove(QString::fromLatin1(name));
            program->setWorkingDirectory(home);
        }
        program->setProcessEnvironment(env);
        program->start(QStringLiteral(TAMBRIS_EXE), arguments);
        QVERIFY(program->waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (window.isEmpty() && clock.elapsed() < 15000) {
            const QStringList found =
                Xdotool({"search", "--onlyvisible", "--pid", QString::number(program->processId()),
                         "--name", "^Тамбрис$"})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!found.isEmpty()) window = found.last();
            QTest::qWait(100);
        }
        QVERIFY2(!window.isEmpty(), "no window");
        QCOMPARE(Xdotool({"getwindowname", window}), QStringLiteral("Тамбрис"));
        Xdotool({"windowfocus", "--sync", window});
        QProcessEnvironment geometry;
        for (const QString& line :
             Xdotool({"getwindowgeometry", "--shell", window}).split(QLatin1Char('\n'))) {
            const auto parts = line.split(QLatin1Char('='));
            if (parts.size() == 2) geometry.insert(parts[0], parts[1]);
        }
        frame = QRect(geometry.value("X").toInt(), geometry.value("Y").toInt(),
                      geometry.value("WIDTH").toInt(), geometry.value("HEIGHT").toInt());
        QTRY_VERIFY_WITH_TIMEOUT(FindPicture(), 10000);
    }

    // The picture is found where the screen shows the empty grid's pixels from (8, 8) on.
    bool FindPicture() {
        const QImage screen = Screen();
        for (int oy = 0; oy < 200 * k; ++oy)
            for (int ox = 0; ox < 40 * k; ++ox) {
                bool same = true;
                for (int y = 0; y < 60 && same; y += 3)
                    for (int x = 0; x < 90 && same; x += 5)
                        same = screen.pixel(frame.x() + ox + k * x, frame.y() + oy + k * y) ==
                               background.pixel(8 + x, 8 + y);
                if (same) {
                    origin = frame.topLeft() + QPoint(ox, oy);
                    return true;
                }
            }
        return false;
    }

    QStringList VisibleWindows(const QStringList& more = {}) {
        return Xdotool(QStringList{"search", "--onlyvisible", "--pid",
                                   QString::number(program->processId())} +
                       more)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList VisibleWindowsNamed(const QString& title) {
        return VisibleWindows({"--all", "--name", QLatin1Char('^') + title + QLatin1Char('$')});
    }

    // Tool bar button `index` (0: "Очистить"), just above the picture.
    QPoint ToolButtonOnScreen(int index) const {
        const double scale = frame.width() / 696.0;
        return QPoint(frame.x() + int((40 + 80 * index) * scale), origin.y() - int(14 * scale));
    }

    void Click(QPoint p) {
        // No --sync: it would wait for ever when the pointer is there already.
        Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QTest::qWait(50);
        Xdotool({"click", "1"});
        QTest::qWait(150);
    }
    void Key(const char* key) {
        Xdotool({"key", QString::fromLatin1(key)});
        QTest::qWait(150);
    }
    // Held down as a person does; a too-fast chord can reach the program as a plain key.
    void CtrlKey(const char* key) {
        Xdotool({"keydown", "Control_L"});
        Xdotool({"key", QString::fromLatin1(key)});
        Xdotool({"keyup", "Control_L"});
    }

    // Types `text` into the dialog a key at a time, each once the dialog has
    // the keyboard and the key before has shown, however loaded the machine.
    void TypeIntoDialog(const QString& dialog, const QString& text) {
        QTRY_COMPARE_WITH_TIMEOUT(Xdotool({"getwindowfocus", "-f"}), dialog, 5000);
        for (const QChar ch : text) {
            const QImage before = Screen();
            Xdotool({"type", QString(ch)});
            QElapsedTimer clock;
            clock.start();
            while (Screen() == before && clock.elapsed() < 5000) QTest::qWait(20);
            QVERIFY2(clock.elapsed() < 5000,
                     qPrintable(QStringLiteral("'%1' never showed").arg(ch)));
            // Settled: also the completion list the key may have opened.
            for (QImage last = Screen();;) {
                QTest::qWait(100);
                const QImage now = Screen();
                if (now == last || clock.elapsed() > 5000) break;
                last = now;
            }
        }
    }

    bool ShowsEmptyGrid(const QImage& screen) const {
        for (int y = 8; y < 5 * ViewRows; ++y)
            for (int x = 8; x < 18 * ViewCols; ++x)
                if (screen.pixel(OnScreen(x, y)) != background.pixel(x, y)) return false;
        return true;
    }

    // The process ends by itself, with status 0 and nothing on standard error.
    void ExpectCleanExit() {
        QVERIFY(program->waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(program->readAllStandardError()), QString());
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
    }

    // What a window manager's close button sends.
    void SendCloseRequest() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        xcb_connection_t* connection = x11->connection();
        auto atom = [&](const char* name) {
            auto* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window.toUInt();
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
    }

  private slots:
    void init() {
        window.clear();
        scale.clear();
        overSocket = false;
        k = 1;
    }
    void cleanup() {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
        program.reset();
    }

    void startsOnTheEmptyGridAndClosesFromTheCloseButton() {
        Start();
        QVERIFY(ShowsEmptyGrid(Screen()));
        SendCloseRequest();
        ExpectCleanExit();
    }

    void clicksToggleCellsAndF7StepsThePair() {
        Start();
        Click(CellOnScreen(10, 10));
        QCOMPARE(CellColour(Screen(), 10, 10), Purple);
        Click(CellOnScreen(10, 10));
        QCOMPARE(CellColour(Screen(), 10, 10), MoneyGreen);

        Click(CellOnScreen(10, 10));
        Click(CellOnScreen(10, 12));
        Key("F7");
        const QImage screen = Screen();
        QCOMPARE(CellColour(screen, 10, 11), Purple);
        QCOMPARE(CellColour(screen, 11, 11), Purple);
        QCOMPARE(CellColour(screen, 10, 10), MoneyGreen);
        QCOMPARE(CellColour(screen, 10, 12), MoneyGreen);
        CtrlKey("x");
        ExpectCleanExit();
    }

    void dragPaintsEveryCellOnThePointersWay() {
        Start();
        // Along row 10 in three moves, then down in one long jump.
        const QPoint path[] = {{51, 45}, {150, 45}, {260, 45}, {357, 45}, {357, 195}};
        const auto moveTo = [&](QPoint p) {
            const QPoint at = OnScreen(p.x(), p.y());
            Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            QTest::qWait(50);
        };
        moveTo(path[0]);
        Xdotool({"mousedown", "1"});
        QTest::qWait(50);
        for (std::size_t i = 1; i < std::size(path); ++i) moveTo(path[i]);
        Xdotool({"mouseup", "1"});
        QTest::qWait(200);

        // Painted: the cell that every pixel of the two straight runs picks.
        std::array<hexgeom::PointD, life::CellCount> centres;
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r)
                centres[life::CellIndex(c, r)] = hexgeom::CellCenter(c, r);
        QSet<QPair<int, int>> painted;
        const auto pick = [&](int x, int y) {
            const hexgeom::CellRef cell = hexgeom::PickCell(centres, x, y);
            painted.insert({cell.c, cell.r});
        };
        for (int x = 51; x <= 357; ++x) pick(x, 45);
        for (int y = 45; y <= 195; ++y) pick(357, y);
        const QImage screen = Screen();
        for (int c = 2; c <= ViewCols; ++c)
            for (int r = 3; r <= ViewRows; ++r)
                QVERIFY2(
                    CellColour(screen, c, r) == (painted.contains({c, r}) ? Purple : MoneyGreen),
                    qPrintable(QStringLiteral("cell %1 %2").arg(c).arg(r)));
        CtrlKey("x");
        ExpectCleanExit();
    }

    void randomFillRunsOnF2StopsOnF4AndDelClears() {
        Start();
        Click(ToolButtonOnScreen(1));
        QImage screen = Screen();
        int alive = 0;
        for (int c = 2; c <= ViewCols; ++c)
            for (int r = 3; r <= ViewRows; ++r) alive += CellColour(screen, c, r) == Purple;
        const int cells = (ViewCols - 1) * (ViewRows - 2);
        QVERIFY2(alive > cells / 6 && alive < cells / 3, qPrintable(QString::number(alive)));

        Key("F2");
        QImage before = Screen();
        QTest::qWait(400);
        QVERIFY(Screen() != before);  // it runs
        Key("F4");
        QTest::qWait(250);
        before = Screen();
        QTest::qWait(500);
        QVERIFY(Screen() == before);  // it has stopped

        Key("Delete");
        QVERIFY(ShowsEmptyGrid(Screen()));
        CtrlKey("x");
        ExpectCleanExit();
    }

    // Stopped after a run, the window shows one generation of its field
    // pixel for pixel, whether the picture reaches the X server through
    // shared memory or the socket, and after a scroll away and back while
    // it ran.
    void stoppedRunShowsOneGenerationWhole_data() {
        QTest::addColumn<bool>("socket");
        QTest::newRow("shared memory") << false;
        QTest::newRow("socket") << true;
    }
    void stoppedRunShowsOneGenerationWhole() {
        QFETCH(bool, socket);
        overSocket = socket;
        // A random field under 2 2 2, which never repeats, its top-left
        // corner empty for FindPicture.
        life::TCellField field;
        std::uint32_t seed = 2026;
        life::RandomField(field, seed);
        for (int c = 1; c <= 7; ++c)
            for (int r = 1; r <= 16; ++r) field(c, r) = 0;
        QByteArray text = "2 2 2\r\n";
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r)
                if (field(c, r))
                    text += QByteArray::number(c) + ' ' + QByteArray::number(r) + "\r\n";
        const QString path = dir.filePath(QStringLiteral("never.tmb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();

        Start({path});
        if (QTest::currentTestFailed()) return;
        Key("F2");
        QTest::qWait(500);
        Xdotool({"mousemove", QString::number(CellOnScreen(10, 20).x()),
                 QString::number(CellOnScreen(10, 20).y())});
        for (const char* button : {"5", "5", "5", "4", "4", "4"}) {
            Xdotool({"click", button});
            QTest::qWait(60);
        }
        QTest::qWait(800);
        Key("F4");
        QTest::qWait(300);
        const QImage screen = Screen();

        const fieldpicture::LiveCellPainter painter(background);
        const auto shows = [&](const QImage& picture) {
            for (int y = 8; y < 5 * ViewRows; ++y)
                for (int x = 8; x < 18 * ViewCols; ++x)
                    if (screen.pixel(OnScreen(x, y)) != picture.pixel(x, y)) return false;
            return true;
        };
        int shown = -1;
        for (int g = 1; g <= 400 && shown < 0; ++g) {
            life::NextGeneration(field, life::RuleValues{2, 2, 2});
            if (shows(painter.MakeFieldPicture(field))) shown = g;
        }
        QVERIFY2(shown > 2, qPrintable(QString::number(shown)));
        CtrlKey("x");
        ExpectCleanExit();
    }

    // A name typed letter by letter, so that the name field proposes names,
    // then Enter: afterwards the main window is the program's only window,
    // and the run leaves nothing in its fresh home but the files it saved.
    void typedFileNameLeavesNoWindowBehind_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("typed");    // one name for each use of the dialog
        QTest::addColumn<QStringList>("written");  // the files the commands save
        QTest::newRow("open") << 2 << "Открытие файла игры" << QStringList{"pair.tmb", "pair.tmb"}
                              << QStringList{};
        QTest::newRow("save") << 3 << "Сохранение игры" << QStringList{"pai", "pa"}
                              << QStringList{"pa.tmb", "pai.tmb"};
    }
    void typedFileNameLeavesNoWindowBehind() {
        QFETCH(int, button);
        QFETCH(QString, title);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, written);
        QTemporaryDir home;
        QVERIFY(
            QFile::copy(QStringLiteral(TAMBRIS_PATTERNS "/pair.tmb"), home.filePath("pair.tmb")));
        Start({}, home.path());
        for (const QString& name : typed) {
            Click(ToolButtonOnScreen(button));
            QTRY_VERIFY_WITH_TIMEOUT(!VisibleWindowsNamed(title).isEmpty(), 5000);
            TypeIntoDialog(VisibleWindowsNamed(title).constFirst(), name);
            if (QTest::currentTestFailed()) return;
            Key("Return");
            QTRY_VERIFY_WITH_TIMEOUT(VisibleWindowsNamed(title).isEmpty(), 5000);
            QTest::qWait(500);  // time for a stray popup to show
            QCOMPARE(VisibleWindows().size(), 1);
        }
        if (written.isEmpty()) {
            QCOMPARE(CellColour(Screen(), 10, 10), Purple);
            QCOMPARE(CellColour(Screen(), 10, 12), Purple);
        }
        Xdotool({"windowfocus", "--sync", window});  // no window manager gives it back
        CtrlKey("x");
        ExpectCleanExit();
        QStringList left;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) left << QDir(home.path()).relativeFilePath(it.next());
        left.sort();
        QStringList expected = written + QStringList{QStringLiteral("pair.tmb")};
        expected.sort();
        QCOMPARE(left.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
    }

    // At every scale each picture pixel is one whole block of k x k screen
    // pixels, k the whole part of the scale, and clicks pick the cell shown.
    void picturePixelsAreWholeBlocksAtEveryScale_data() {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("block");
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("1.25") << "1.25" << 1;
        QTest::newRow("1.5") << "1.5" << 1;
        QTest::newRow("2") << "2" << 2;
    }
    void picturePixelsAreWholeBlocksAtEveryScale() {
        QFETCH(QString, factor);
        QFETCH(int, block);
        scale = factor;
        k = block;
        Start();
        if (QTest::currentTestFailed()) return;
        const auto showsPicture = [&](const QImage& screen, const QImage& picture) {
            for (int y = 8; y < 8 + 150; ++y)
                for (int x = 8; x < 8 + 300; ++x)
                    for (int j = 0; j < k; ++j)
                        for (int i = 0; i < k; ++i)
                            if (screen.pixel(OnScreen(x, y) + QPoint(i, j)) != picture.pixel(x, y))
                                return false;
            return true;
        };
        QVERIFY(showsPicture(Screen(), background));
        const std::pair<int, int> cells[] = {{2, 3}, {10, 10}, {11, 11}, {12, 20}};
        life::TCellField field;
        for (const auto& [c, r] : cells) {
            const auto centre = hexgeom::CellCenter(c, r);
            Click(OnScreen(int(centre.X), int(centre.Y)) + QPoint((k - 1) / 2, (k - 1) / 2));
            field(c, r) = 1;
        }
        QVERIFY(showsPicture(Screen(), fieldpicture::PaintLiveCellsByPolygon(background, field)));
        CtrlKey("x");
        ExpectCleanExit();
    }

    // Once a window manager has framed it, the window's outer size is the
    // design size: 696 x 480 at 120 dpi, here at Xvfb's 96 dpi.
    void outerSizeIsTheDesignSizeOnceFramed() {
        FramingWindowManager manager;
        QVERIFY(manager.ok());
        Start();
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(manager.FrameOf(window.toUInt()).size(), QSize(557, 384), 5000);
        QVERIFY(frame.size() != QSize(557, 384));  // the window inside is smaller
        Xdotool({"windowfocus", "--sync", window});
        CtrlKey("x");
        ExpectCleanExit();
    }

    // A press that shakes by two pixels across the edge between two cells
    // toggles only the pressed one.
    void aShakyClickTogglesOneCell() {
        Start();
        if (QTest::currentTestFailed()) return;
        const auto moveTo = [&](int x, int y) {
            const QPoint at = OnScreen(x, y);
            Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            QTest::qWait(50);
        };
        moveTo(177, 49);  // in cell (10, 10), a pixel from (10, 12)
        Xdotool({"mousedown", "1"});
        QTest::qWait(50);
        moveTo(177, 50);
        moveTo(177, 51);
        Xdotool({"mouseup", "1"});
        QTest::qWait(200);
        const QImage screen = Screen();
        QCOMPARE(CellColour(screen, 10, 10), Purple);
        QCOMPARE(CellColour(screen, 10, 12), MoneyGreen);
        CtrlKey("x");
        ExpectCleanExit();
    }

    // In a narrow window the buttons that do not fit are in the menu of the
    // extension button at the right end of the tool bar; once the window is
    // wide again, all seven are back where they were.
    void toolBarButtonsStayReachableAtEveryWidth() {
        Start();
        if (QTest::currentTestFailed()) return;
        Click(ToolButtonOnScreen(1));  // "Случайно"
        Key("F2");
        const QString height = QString::number(frame.height());
        Xdotool({"windowsize", "--sync", window, "300", height});
        QTest::qWait(300);
        const double scale = frame.width() / 696.0;
        Click(QPoint(frame.x() + 300 - int(8 * scale), origin.y() - int(14 * scale)));
        QTRY_COMPARE_WITH_TIMEOUT(VisibleWindows().size(), 2, 5000);  // the menu
        Key("Down");  // to "Стоп", the first enabled item
        Key("Return");
        QTRY_COMPARE_WITH_TIMEOUT(VisibleWindows().size(), 1, 5000);
        QTest::qWait(250);
        QImage before = Screen();
        QTest::qWait(500);
        QVERIFY(Screen() == before);  // stopped

        Xdotool({"windowsize", "--sync", window, "1280", height});
        QTest::qWait(300);
        before = Screen();
        Click(ToolButtonOnScreen(6));  // "Шаг", on the tool bar again
        QVERIFY(Screen() != before);
        Xdotool({"windowsize", "--sync", window, QString::number(frame.width()), height});
        QTest::qWait(300);
        before = Screen();
        Click(ToolButtonOnScreen(6));
        QVERIFY(Screen() != before);
        CtrlKey("x");
        ExpectCleanExit();
    }

    // With no window manager to hand the keyboard on: after «Скорость», reached
    // by F10, an arrow and its letter and closed by Enter, F7 reaches the window.
    void keysReachTheWindowAfterADialogCloses() {
        QFile file(dir.filePath(QStringLiteral("keys.tmb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("3 3 2\r\n10 10\r\n10 12\r\n");
        file.close();
        Start({file.fileName()});
        QTRY_COMPARE_WITH_TIMEOUT(CellColour(Screen(), 10, 12), Purple, 5000);
        Key("F10");
        QTRY_COMPARE_WITH_TIMEOUT(VisibleWindows().size(), 2, 5000);  // «Игра»
        const QStringList game = VisibleWindows();
        Key("Right");  // «Параметры»: its own menu window, once it is open
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWindows().size() == 2 && VisibleWindows() != game, 5000);
        // «&Скорость». A menu window mapped is not yet one listening: a loaded
        // machine has lost the letter, so it is typed again while the menu waits.
        for (int tries = 0; tries < 5 && VisibleWindowsNamed(QStringLiteral("Скорость")).isEmpty();
             ++tries) {
            QTest::qWait(300);
            if (VisibleWindowsNamed(QStringLiteral("Скорость")).isEmpty() &&
                VisibleWindows().size() == 2 && VisibleWindows() != game)
                Key("Cyrillic_es");
            QElapsedTimer clock;
            clock.start();
            while (VisibleWindowsNamed(QStringLiteral("Скорость")).isEmpty() &&
                   clock.elapsed() < 2000)
                QTest::qWait(50);
        }
        QVERIFY(!VisibleWindowsNamed(QStringLiteral("Скорость")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(Xdotool({"getwindowfocus", "-f"}),
                                  VisibleWindowsNamed(QStringLiteral("Скорость")).constFirst(),
                                  5000);
        Key("Return");
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWindowsNamed(QStringLiteral("Скорость")).isEmpty(), 5000);
        QTest::qWait(300);
        Key("F7");  // a step: the pair turns
        QTRY_COMPARE_WITH_TIMEOUT(CellColour(Screen(), 10, 11), Purple, 5000);
        QCOMPARE(CellColour(Screen(), 11, 11), Purple);
        CtrlKey("x");
        ExpectCleanExit();
    }

    // The mouse pressed «Открыть», went over to its dialog, and the dialog
    // closed there: the button looks as it did before the mouse came.
    void toolButtonIsNotLitOnceItsDialogCloses() {
        Start();
        if (QTest::currentTestFailed()) return;
        const QPoint at = ToolButtonOnScreen(2);
        const QRect button(at - QPoint(30, 8), QSize(60, 16));
        Xdotool({"mousemove", QString::number(frame.center().x()),
                 QString::number(frame.center().y())});
        QTest::qWait(300);
        const QImage unlit = Screen().copy(button);
        Click(at);
        QTRY_VERIFY_WITH_TIMEOUT(
            !VisibleWindowsNamed(QStringLiteral("Открытие файла игры")).isEmpty(), 5000);
        const QString dialog =
            VisibleWindowsNamed(QStringLiteral("Открытие файла игры")).constFirst();
        QProcessEnvironment geometry;
        for (const QString& line :
             Xdotool({"getwindowgeometry", "--shell", dialog}).split(QLatin1Char('\n'))) {
            const auto parts = line.split(QLatin1Char('='));
            if (parts.size() == 2) geometry.insert(parts[0], parts[1]);
        }
        // Into the dialog, away from the button and its tool bar.
        const QPoint inside(geometry.value("X").toInt() + geometry.value("WIDTH").toInt() / 2,
                            geometry.value("Y").toInt() + geometry.value("HEIGHT").toInt() - 20);
        QVERIFY(!button.contains(inside));
        Xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
        QTest::qWait(300);
        Key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(
            VisibleWindowsNamed(QStringLiteral("Открытие файла игры")).isEmpty(), 5000);
        QTest::qWait(500);
        QVERIFY(Screen().copy(button) == unlit);
        CtrlKey("x");
        ExpectCleanExit();
    }

    // RLE by its content, as Golly saves it, from the real command line.
    void rleNamedOnTheCommandLineIsShown() {
        const QByteArray rle =
            "#N glider\n#CXRLE Pos=-40,-44\nx = 3, y = 3, rule = B2/S34H\n"
            "bo$2bo$3o!\n";
        QFile file(dir.filePath(QStringLiteral("glider.rle")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rle);
        file.close();
        const life::TCellField expected =
            life::ParseRle(std::string_view(rle.constData(), std::size_t(rle.size()))).field;
        QCOMPARE(life::LiveCellCount(expected), 5);
        Start({file.fileName()});
        QTRY_VERIFY_WITH_TIMEOUT(!ShowsEmptyGrid(Screen()), 5000);  // in view at its place
        const QImage screen = Screen();
        for (int c = 2; c < ViewCols; ++c)
            for (int r = 3; r < ViewRows; ++r)
                QCOMPARE(CellColour(screen, c, r), expected(c, r) ? Purple : MoneyGreen);
        QCOMPARE(VisibleWindows().size(), 1);  // no message
        SendCloseRequest();
        ExpectCleanExit();
    }

    void patternNamedOnTheCommandLineIsShown() {
        QFile file(dir.filePath(QStringLiteral("start.tmb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("3 3 2\r\n10 10\r\n10 12\r\n20 30\r\n");
        file.close();
        Start({file.fileName()});
        QTRY_COMPARE_WITH_TIMEOUT(CellColour(Screen(), 20, 30), Purple, 5000);
        const QImage screen = Screen();
        QCOMPARE(CellColour(screen, 10, 10), Purple);
        QCOMPARE(CellColour(screen, 10, 12), Purple);
        QCOMPARE(CellColour(screen, 10, 11), MoneyGreen);
        SendCloseRequest();
        ExpectCleanExit();
    }

    // The X clipboard between this process and the program, with real keys:
    // Ctrl+C gives the RLE text, Ctrl+Z takes back a "Очистить", Ctrl+V
    // brings in the program's own copy and then a text put there by another program.
    void ctrlCCtrlZAndCtrlVWithRealKeys() {
        QFile file(dir.filePath(QStringLiteral("copy.tmb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("3 3 2\r\n10 10\r\n10 12\r\n20 30\r\n");
        file.close();
        Start({file.fileName()});
        QTRY_COMPARE_WITH_TIMEOUT(CellColour(Screen(), 20, 30), Purple, 5000);
        const auto showsStart = [&](const QImage& screen) {
            return CellColour(screen, 10, 10) == Purple && CellColour(screen, 10, 12) == Purple &&
                   CellColour(screen, 20, 30) == Purple && CellColour(screen, 10, 11) == MoneyGreen;
        };

        QGuiApplication::clipboard()->clear();
        CtrlKey("c");
        life::TCellField field;
        field(10, 10) = field(10, 12) = field(20, 30) = 1;
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(),
                                  QString::fromStdString(life::FormatRle(field, {3, 3, 2})), 5000);

        Key("Delete");
        QVERIFY(ShowsEmptyGrid(Screen()));
        CtrlKey("z");
        QTRY_VERIFY_WITH_TIMEOUT(showsStart(Screen()), 5000);
        CtrlKey("y");
        QTRY_VERIFY_WITH_TIMEOUT(ShowsEmptyGrid(Screen()), 5000);
        CtrlKey("v");
        QTRY_VERIFY_WITH_TIMEOUT(showsStart(Screen()), 5000);

        QGuiApplication::clipboard()->setText(QStringLiteral("2 3 1\n15 25\n"));
        QTest::qWait(200);
        CtrlKey("v");
        QTRY_COMPARE_WITH_TIMEOUT(CellColour(Screen(), 15, 25), Purple, 5000);
        QCOMPARE(CellColour(Screen(), 20, 30), MoneyGreen);
        CtrlKey("z");
        QTRY_VERIFY_WITH_TIMEOUT(showsStart(Screen()), 5000);
        CtrlKey("x");
        ExpectCleanExit();
    }
};

int main(int argc, char** argv) {
    XServer server;
    if (!server.isRunning()) {
        qCritical("Xvfb did not start");
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    EndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndTest.moc"
