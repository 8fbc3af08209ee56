// The application's error report: every failure that leaves a command ends
// here, shown in one message box. Handlers catch nothing themselves; they are
// connected through Guarded(), which is the one place that catches.
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <utility>

namespace errorreport {

inline constexpr const char* ApplicationTitle = "Tambris";

// The message as shown: a full stop appended when its last character's code
// is above that of ".".
QString ReportText(const QString& message);

// What the error report says for `error`: its own text, or the window's
// Russian words for a refused RLE pattern.
QString MessageOf(const std::exception& error);

// A modal error box titled "Tambris" with one OK button.
void ShowErrorReport(QWidget* parent, const QString& message);

// Runs `action`; an exception it throws is shown in the error report instead
// of unwinding through Qt's event dispatch.
template <class Action>
void RunGuarded(QWidget* parent, Action&& action) noexcept {
    try {
        std::forward<Action>(action)();
    } catch (const std::exception& error) {
        ShowErrorReport(parent, MessageOf(error));
    } catch (...) {
        ShowErrorReport(parent, QStringLiteral("Unknown error"));
    }
}

// A slot for connect() that runs `action` guarded.
template <class Action>
auto Guarded(QWidget* parent, Action action) {
    return [parent, action](auto&&...) { RunGuarded(parent, action); };
}

}  // namespace errorreport
