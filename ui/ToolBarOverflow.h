// The buttons that a narrow window leaves no room for on the tool bar. The
// extension button at its right end opens them as a menu, each item with its
// command's caption and enabled state. Qt's own way, unfolding the tool bar
// in place, needs height that a tool bar of fixed height does not have, and
// leaves buttons out until it is folded again.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

class ToolBarOverflow : public QObject {
    Q_OBJECT

  public:
    // Takes over the extension button of `toolBar`, which owns the result.
    explicit ToolBarOverflow(QToolBar* toolBar);

    // The commands whose buttons are hidden for want of room, left to right.
    QList<QAction*> hiddenActions() const;

  private:
    void ShowHidden();

    QToolBar* Bar;
    QPointer<QToolButton> Extension;
    QMenu* Menu;
};
