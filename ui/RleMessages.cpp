/*
 * Turns each kind of RLE reader refusal into a Russian message that tells the user what to change.
 * The rule kinds quote the rule text the error carries. A malformed text, and any kind the switch
 * does not list, falls through to one shared message that names the error's text line.
 */
#include "RleMessages.h"

namespace rlemessages {

QString Text(const life::RleError& error) {
    // Converted once; only the three kinds that end in .arg(rule) put it into their message
    // through %1.
    const QString rule = QString::fromStdString(error.rule);
    switch (error.kind) {
        case life::RleErrorKind::NoRule:
            // There is no rule to quote, so this text takes no argument.
            return QStringLiteral(
                "В узоре RLE не указано правило, а без правила Golly считает его игрой "
                "«Жизнь» B3/S23 на квадратных клетках. Здесь работают только шестиугольные "
                "правила вида B…/S…H: укажите такое правило в строке заголовка "
                "«x = …, y = …, rule = …», например rule = B2/S34H");
        case life::RleErrorKind::NotHexagonal:
            return QStringLiteral(
                       "Правило «%1» — правило квадратных клеток, как «Жизнь» B3/S23 в Golly. "
                       "Здесь работают только шестиугольные правила вида B…/S…H: выберите в "
                       "Golly шестиугольное правило, например B2/S34H, и возьмите узор снова")
                .arg(rule);
        case life::RleErrorKind::BoundedGrid:
            return QStringLiteral(
                       "Правило «%1» задаёт ограниченное поле Golly, а здесь поле всегда "
                       "60 × 135 клеток и его крайние клетки всегда погибают. Уберите из "
                       "правила часть после двоеточия, например B2/S34H вместо B2/S34H:T60")
                .arg(rule);
        case life::RleErrorKind::OtherRule:
            return QStringLiteral(
                       "Правило «%1» здесь не выразить: работают только шестиугольные правила "
                       "вида B…/S…H с одним числом соседей для зарождения и числами соседей "
                       "для продолжения жизни подряд, от 1 до 6, например B2/S34H. Исправьте "
                       "правило в строке заголовка узора")
                .arg(rule);
        case life::RleErrorKind::MultiState:
            return QStringLiteral(
                "В узоре есть клетки с несколькими состояниями, а клетка здесь либо жива, "
                "либо мертва. Возьмите узор двухцветного шестиугольного правила вида B…/S…H");
        case life::RleErrorKind::TooLarge:
            // TooLarge uses neither the rule nor the line; the message names only the fixed field
            // size.
            return QStringLiteral(
                "Узор больше поля 60 × 135 клеток. Возьмите в Golly часть узора поменьше");
        // Malformed breaks out of the switch to reach the shared message below; a kind outside the
        // listed ones ends there too.
        case life::RleErrorKind::Malformed:
            break;
    }
    return QStringLiteral(
               "Строка %1: это не узор RLE, или в нём ошибка. Проверьте узор в Golly или в "
               "текстовом редакторе и возьмите его снова")
        .arg(error.textLine);
}

}  // namespace rlemessages
