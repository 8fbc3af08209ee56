#include "ToolBarOverflow.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

ToolBarOverflow::ToolBarOverflow(QToolBar* toolBar)
    : QObject(toolBar), Bar(toolBar), Menu(new QMenu(toolBar)) {
    setObjectName(QStringLiteral("ToolBarOverflow"));
    Menu->setObjectName(QStringLiteral("ToolBarOverflowMenu"));
    // Qt's name for the button; without one there is nothing to take over.
    Extension = toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"),
                                                 Qt::FindDirectChildrenOnly);
    if (!Extension) return;
    // Qt unfolds the tool bar when the button is checked by a click; a
    // button that cannot be checked asks it to stay folded, whatever presses
    // it (the mouse, the keyboard, assistive technology).
    Extension->setCheckable(false);
    connect(Extension, &QToolButton::clicked, this, [this] { ShowHidden(); });
    connect(Menu, &QMenu::aboutToHide, this, [this] {
        if (Extension) Extension->setDown(false);
    });
}

QList<QAction*> ToolBarOverflow::hiddenActions() const {
    QList<QAction*> hidden;
    for (QAction* action : Bar->actions()) {
        if (action->isSeparator() || qobject_cast<QWidgetAction*>(action) || !action->isVisible())
            continue;
        const QWidget* button = Bar->widgetForAction(action);
        if (button && button->isHidden()) hidden << action;
    }
    return hidden;
}

void ToolBarOverflow::ShowHidden() {
    Menu->clear();
    Menu->addActions(hiddenActions());
    if (Menu->isEmpty() || !Extension) return;
    Extension->setDown(true);
    Menu->popup(Extension->mapToGlobal(QPoint(0, Extension->height())));
}
