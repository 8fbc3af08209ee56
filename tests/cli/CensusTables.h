// Census tables in the forms that tools before the `#` lines wrote, made
// from a table of today, for the merges that must still read them.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QString>
#include <QStringList>

namespace clitest {

// The lines of a table as they are (no field in these tables spans lines).
inline QStringList TableLines(const QByteArray& table) {
    return QString::fromUtf8(table).split('\n', Qt::SkipEmptyParts);
}

// The table with 15 columns: the census on every row, the totals and records
// as rows without a code. Seeds of the tests hold no comma, quote or line end.
inline QByteArray FifteenColumnTable(const QByteArray& table) {
    const QStringList lines = TableLines(table);
    QMap<QString, QString> said;
    qsizetype at = 1;
    for (; lines[at].startsWith('#'); ++at) {
        const qsizetype colon = lines[at].indexOf(": ");
        said[lines[at].mid(2, colon - 2)] = lines[at].mid(colon + 2);
    }
    const QString first = said["first"] == "none" ? QString() : said["first"];
    const QString seed =
        said["seed"] == "none"
            ? QString()
            : QJsonDocument::fromJson(("[" + said["seed"] + "]").toUtf8()).array()[0].toString();
    const QString shared = "," + said["rules"] + "," + said["max_generations"] + "," + first + "," +
                           said["soups"] + "," + said["shards"];
    const QString more = "," + said["reading"] + "," + seed + "\n";
    QString old =
        "code,kind,period,cells_least,cells_greatest,count,first_soup,rules,"
        "max_generations,first,soups,shards,first_soups,reading,seed\n";
    const QStringList totals[] = {{"soups", "soups counted"},
                                  {"no repeat", "no repeat"},
                                  {"objects", "objects"},
                                  {"at the border", "at the border"}};
    for (const QStringList& total : totals)
        old += "," + total[0] + ",,,," + said[total[1]] + "," + shared + "," + more;
    for (const QString record : {"longest transient", "longest period"}) {
        const QString text = said[record];
        if (text == "none") continue;
        const QString value = text.section(' ', 0, 0);
        const QString soup = text.section("(soup ", 1).chopped(1);
        old += "," + record + ",,,," + value + "," + soup + shared + "," + more;
    }
    for (++at; at < lines.size(); ++at) {
        const QStringList row = lines[at].split(',');
        old += QStringList(row.mid(0, 7)).join(',') + shared + "," + row[7] + more;
    }
    return old.toUtf8();
}

// The table with 12 columns, before the reading, the first soups and the
// seed: a table of groups.
inline QByteArray TwelveColumnTable(const QByteArray& table) {
    QString old;
    for (const QString& line : TableLines(FifteenColumnTable(table)))
        old += line.section(',', 0, 11) + "\n";
    return old.toUtf8();
}

}  // namespace clitest
