// The compiled help, read back as a viewer reads it: unpacked by libchm's
// extract_chmLib, its pages decoded under the code page each one declares,
// every link, picture and contents entry found inside the file, and the text
// checked against the commands of the real window.
#include <iconv.h>

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QShortcut>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>

#include "MainForm.h"

namespace {

// Strict decoding: nullopt when a byte is not a character of `charset`.
std::optional<QString> Decode(const QByteArray& bytes, const QByteArray& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.constData());
    if (cd == iconv_t(-1)) return std::nullopt;
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = size_t(in.size()), room = size_t(out.size());
    const size_t result = iconv(cd, &from, &left, &to, &room);
    iconv_close(cd);
    if (result == size_t(-1) || left != 0) return std::nullopt;
    out.truncate(out.size() - int(room));
    return QString::fromUtf8(out);
}

// What a reader sees of a page: no tags, entities as characters, one blank per gap.
QString Readable(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&times;"), QStringLiteral("×"));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral("\u00a0"));
    html.replace(QStringLiteral("&minus;"), QStringLiteral("−"));
    html.replace(QStringLiteral("&le;"), QStringLiteral("≤"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // simplified() would turn no-break spaces into blanks.
    html.replace(QRegularExpression(QStringLiteral("[ \t\r\n]+")), QStringLiteral(" "));
    return html.trimmed();
}

// A page's prose: what a reader sees, without code and without the window's
// own texts, which the help quotes in «» exactly as the window spells them.
QString Prose(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<(pre|code)>.*?</\\1>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    QString text = Readable(html);
    text.remove(QRegularExpression(QStringLiteral("«[^«»]*»")));
    return text;
}

// The letter an index entry is filed under, and its place in the alphabet:
// digits and Latin letters first, then Cyrillic (ё with е).
int FilingRank(const QString& name) {
    static const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"
                                                   "абвгдежзийклмнопрстуфхцчшщъыьэюя");
    for (QChar c : name) {
        c = c.toLower();
        if (c == QChar(0x0451)) c = QChar(0x0435);
        const qsizetype at = alphabet.indexOf(c);
        if (at >= 0) return int(at);
    }
    return -1;
}

const QRegularExpression DeclaredCharset(QStringLiteral(
    R"re(<meta http-equiv="Content-Type" content="text/html; charset=([A-Za-z0-9_-]+)">)re"));

const QRegularExpression LocalEntry(QStringLiteral(R"re(<param name="Local" value="([^"]*)">)re"),
                                    QRegularExpression::CaseInsensitiveOption);
const QRegularExpression Reference(QStringLiteral(R"re((href|src)="([^"]*)")re"),
                                   QRegularExpression::CaseInsensitiveOption);

}  // namespace

class HelpFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir unpacked;
    QMap<QString, QString> pages;  // path inside the file -> decoded text
    QStringList files;             // every path inside the file

    QString Inside(const QString& path) const { return unpacked.filePath(path); }

    // Every "Local" entry of a contents or index file.
    QStringList Entries(const QString& sitemap) {
        QFile file(Inside(sitemap));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const auto text = Decode(file.readAll(), "WINDOWS-1251");
        if (!text) return {};
        QStringList locals;
        for (const auto& match : LocalEntry.globalMatch(*text)) locals << match.captured(1);
        return locals;
    }

    // The index as the viewer lists it: each entry with its sub-entries.
    QList<QPair<QString, QStringList>> IndexTree() {
        QFile file(Inside(QStringLiteral("Tambris.hhk")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const auto text = Decode(file.readAll(), "WINDOWS-1251");
        if (!text) return {};
        QList<QPair<QString, QStringList>> tree;
        int depth = 0;
        static const QRegularExpression token(
            QStringLiteral("<UL>|</UL>|<param name=\"Name\" value=\"([^\"]*)\">"),
            QRegularExpression::CaseInsensitiveOption);
        for (const auto& match : token.globalMatch(*text)) {
            const QString found = match.captured(0).toUpper();
            if (found == QLatin1String("<UL>")) {
                ++depth;
            } else if (found == QLatin1String("</UL>")) {
                --depth;
            } else {
                const QString name = match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
                if (depth == 1 || tree.isEmpty())
                    tree.append({name, {}});
                else
                    tree.last().second << name;
            }
        }
        return tree;
    }

    QString AllText() const {
        QString all;
        for (const QString& page : pages) all += Readable(page) + QLatin1Char(' ');
        return all;
    }

  private slots:
    void initTestCase() {
        QVERIFY(QFileInfo(QStringLiteral(TAMBRIS_HELP_FILE)).isFile());
        QProcess extract;
        extract.start(QStringLiteral(TAMBRIS_EXTRACT_CHMLIB),
                      {QStringLiteral(TAMBRIS_HELP_FILE), unpacked.path()});
        QVERIFY2(extract.waitForFinished(60000) && extract.exitStatus() == QProcess::NormalExit &&
                     extract.exitCode() == 0,
                 "extract_chmLib (Debian: libchm-bin) could not unpack the help");
        QDirIterator it(unpacked.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(unpacked.path()).relativeFilePath(it.next());
        for (const QString& path : files) {
            if (!path.endsWith(QLatin1String(".html"))) continue;
            QFile file(Inside(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const auto declared = DeclaredCharset.match(QString::fromLatin1(bytes));
            QVERIFY2(declared.hasMatch(), qPrintable(path + " declares no charset"));
            const auto text = Decode(bytes, declared.captured(1).toLatin1());
            QVERIFY2(text, qPrintable(path + " does not decode as " + declared.captured(1)));
            pages.insert(path, *text);
        }
        QVERIFY(pages.size() > 10);
    }

    // What a viewer of Russian help reads: Windows-1251, not UTF-8 read as such.
    void pagesAreRussianInWindows1251() {
        for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
            QCOMPARE(DeclaredCharset.match(page.value()).captured(1).toLower(),
                     QStringLiteral("windows-1251"));
            QVERIFY2(page.value().contains(QRegularExpression(QStringLiteral("[а-яА-ЯёЁ]{4}"))),
                     qPrintable(page.key() + " has no Russian text"));
            QFile file(Inside(page.key()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString asUtf8 = utf8(file.readAll());
            QVERIFY2(utf8.hasError(), qPrintable(page.key() + " is still in UTF-8"));
            QVERIFY2(Readable(page.value()).contains(QRegularExpression(QStringLiteral("\\S"))),
                     qPrintable(page.key() + " shows nothing"));
            QVERIFY2(page.value().contains(QLatin1String("<title>")),
                     qPrintable(page.key() + " has no title"));
        }
    }

    void linksAndPicturesResolveInsideTheFile() {
        int pictures = 0;
        for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
            const QString folder = QFileInfo(page.key()).path();
            for (const auto& match : Reference.globalMatch(page.value())) {
                const QString target = match.captured(2);
                const QString where = page.key() + ": " + target;
                QVERIFY2(!target.contains(QLatin1Char(':')),
                         qPrintable(where + " leaves the file"));
                const QString file = target.section(QLatin1Char('#'), 0, 0);
                const QString anchor = target.section(QLatin1Char('#'), 1);
                const QString path =
                    file.isEmpty() ? page.key() : QDir::cleanPath(folder + QLatin1Char('/') + file);
                QVERIFY2(files.contains(path), qPrintable(where + " is not in the file"));
                if (!anchor.isEmpty())
                    QVERIFY2(pages.value(path).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                             qPrintable(where + " names no place on that page"));
                if (match.captured(1).toLower() == QLatin1String("src")) {
                    QVERIFY2(!QImage(Inside(path)).isNull(), qPrintable(where + " is no picture"));
                    ++pictures;
                }
            }
        }
        QVERIFY(pictures > 0);
    }

    void contentsAndIndexPointAtPages() {
        const QStringList contents = Entries(QStringLiteral("Tambris.hhc"));
        const QStringList index = Entries(QStringLiteral("Tambris.hhk"));
        QVERIFY(!contents.isEmpty());
        QVERIFY(!index.isEmpty());
        for (const QString& entry : contents + index) {
            const QString page = entry.section(QLatin1Char('#'), 0, 0);
            const QString anchor = entry.section(QLatin1Char('#'), 1);
            QVERIFY2(pages.contains(page), qPrintable(entry + " is not a page of the file"));
            if (!anchor.isEmpty())
                QVERIFY2(pages.value(page).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                         qPrintable(entry + " names no place on that page"));
        }
        for (const QString& page : pages.keys())
            QVERIFY2(contents.contains(page), qPrintable(page + " is missing from the contents"));
    }

    // The index is the sitemap, not the binary one that keeps "?" for each
    // Cyrillic letter; it is Russian, filed by first letter, and a sub-entry
    // still says what it is about when a viewer lists it alone.
    void indexIsRussianAndFiledByFirstLetter() {
        QVERIFY(!files.contains(QStringLiteral("$WWKeywordLinks/BTree")));
        const auto tree = IndexTree();
        int russian = 0, all = 0, previous = -1;
        for (const auto& [entry, subs] : tree) {
            const int rank = FilingRank(entry);
            QVERIFY2(rank >= previous, qPrintable(entry + " is out of its letter's place"));
            previous = rank;
            for (const QString& name : QStringList{entry} + subs) {
                ++all;
                if (name.contains(QRegularExpression(QStringLiteral("[а-яА-ЯёЁ]")))) ++russian;
                QVERIFY2(!name.contains(QLatin1Char('?')), qPrintable(name));
                QVERIFY2(name.count(QRegularExpression(QStringLiteral("[\\p{L}\\d]"))) >= 2,
                         qPrintable("a bare index entry: " + name));
            }
            for (const QString& sub : subs)
                QVERIFY2(sub.startsWith(entry + QStringLiteral(", ")),
                         qPrintable(sub + " does not name its entry " + entry));
        }
        QVERIFY(all >= 200);
        QVERIFY(russian >= all / 2);
        // Every command and menu of the window is an entry of its own.
        auto window = std::make_unique<TfrmMain>();
        QStringList names;
        for (const QMenu* menu : window->findChildren<QMenu*>()) names << menu->title();
        for (const QAction* action : window->findChildren<QAction*>())
            if (!action->isSeparator() && !action->menu()) names << action->text();
        for (QString name : names) {
            name.remove(QLatin1Char('&'));
            if (name.isEmpty()) continue;
            const bool listed = std::any_of(tree.begin(), tree.end(), [&](const auto& item) {
                return item.first == name || item.first.startsWith(name + QLatin1Char(' '));
            });
            QVERIFY2(listed, qPrintable("the index has no entry " + name));
        }
    }

    // The pages of the help that a new user looks for, with their pictures.
    void pagesForNewUsersHaveTheirPictures() {
        const QMap<QString, QStringList> expected = {
            {QStringLiteral("first-steps.html"),
             {QStringLiteral("pictures/window.png"), QStringLiteral("pictures/options.png"),
              QStringLiteral("pictures/speed.png")}},
            {QStringLiteral("grid.html"), {QStringLiteral("pictures/grid.png")}},
            {QStringLiteral("golly.html"), {}},
            {QStringLiteral("glossary.html"), {}},
            {QStringLiteral("about.html"), {}}};
        for (auto page = expected.cbegin(); page != expected.cend(); ++page) {
            QVERIFY2(pages.contains(page.key()), qPrintable(page.key() + " is missing"));
            for (const QString& picture : page.value())
                QVERIFY2(pages.value(page.key()).contains(QStringLiteral("src=\"%1\"").arg(picture)),
                         qPrintable(page.key() + " does not show " + picture));
        }
        // The window's picture is the window: its menu bar, tool bar and status line.
        const QImage window(Inside(QStringLiteral("pictures/window.png")));
        QVERIFY(window.width() > 400 && window.height() > 300);
        QVERIFY(!pages.value(QStringLiteral("about.html")).contains(QLatin1Char('@')));
    }

    // Russian typography: a no-break space after an initial and between a
    // number and its unit or noun, a dash and not a spaced hyphen, a minus
    // sign in formulas.
    void typographyIsRussian() {
        const QRegularExpression initial(
            QStringLiteral("(?<![\\p{L}+])(Дж|[А-ЯЁ])\\. [А-ЯЁ]"));
        const QRegularExpression unit(QStringLiteral(
            "\\d (МБ|КБ|ГБ|кадр|поколени|клет|сосед|секунд|столбц|ряд|шаг|супов|полей|раз\\b)"));
        const QRegularExpression spacedHyphen(QStringLiteral("(^|\\s)-(\\s|$)"));
        const QRegularExpression formulaHyphen(QStringLiteral("\\b[crxy] ?- ?\\d"));
        for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
            const QString text = Prose(page.value());
            for (const auto* rule : {&initial, &unit, &spacedHyphen, &formulaHyphen}) {
                const auto found = rule->match(text);
                QVERIFY2(!found.hasMatch(),
                         qPrintable(page.key() + ": \"" +
                                    text.mid(std::max<qsizetype>(0, found.capturedStart() - 20), 50) +
                                    "\""));
            }
        }
    }

    // The project's settings as the compiled file keeps them: Russian, searchable.
    void fileIsRussianAndSearchable() {
        QVERIFY(files.contains(QStringLiteral("$FIftiMain")));
        QFile system(Inside(QStringLiteral("#SYSTEM")));
        QVERIFY(system.open(QIODevice::ReadOnly));
        const QByteArray data = system.readAll();
        auto word = [&](int at) { return quint16(uchar(data[at]) | uchar(data[at + 1]) << 8); };
        quint32 language = 0;
        for (int at = 4; at + 4 <= data.size(); at += 4 + word(at + 2))
            if (word(at) == 4 && at + 8 <= data.size()) language = word(at + 4);
        QCOMPARE(language, quint32(0x419));
    }

    // Every caption, menu title and shortcut of the window is explained somewhere.
    void textNamesEveryCommandOfTheWindow() {
        const QString text = AllText();
        auto window = std::make_unique<TfrmMain>();
        QStringList names;
        for (const QMenu* menu : window->findChildren<QMenu*>()) names << menu->title();
        QList<QKeySequence> keys;
        for (const QAction* action : window->findChildren<QAction*>()) {
            if (action->isSeparator() || action->menu()) continue;
            names << action->text();
            keys << action->shortcuts();
        }
        for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
            keys << shortcut->keys();
        names.removeAll(QString());
        QVERIFY(names.size() >= 15);
        for (QString name : names) {
            name.remove(QLatin1Char('&'));
            QVERIFY2(text.contains(name), qPrintable("the help never names " + name));
        }
        QVERIFY(keys.size() >= 5);
        for (const QKeySequence& key : keys) {
            const QString spelled = key.toString(QKeySequence::PortableText);
            QVERIFY2(text.contains(spelled), qPrintable("the help never names " + spelled));
        }
    }
};

QTEST_MAIN(HelpFileTest)
#include "HelpFileTest.moc"
