/*
 * Gives assistive technology a tailored view of two kinds of widget through a Qt accessibility
 * factory: a FieldImage is presented as a graphic, and each QToolBar gets an interface that
 * filters its children. HideFromTree marks a widget with a dynamic property, and the tool bar
 * interface leaves out every child whose object has that property set to true. InstallInterfaces
 * registers the factory once per process.
 */
#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace accessibility {

namespace {

const char* const HiddenProperty = "tambrisAccessibleHidden";

// A null interface, or one without an object, counts as shown.
bool IsHidden(const QAccessibleInterface* iface) {
    return iface && iface->object() && iface->object()->property(HiddenProperty).toBool();
}

// Qt's own tool bar interface, less the children marked hidden.
class ToolBarInterface : public QAccessibleWidget {
  public:
    explicit ToolBarInterface(QWidget* toolBar)
        : QAccessibleWidget(toolBar, QAccessible::ToolBar) {}

    // All three overrides rebuild the same filtered list, so count, lookup and index agree;
    // indexOfChild gives -1 for a hidden child.
    int childCount() const override { return int(Shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> shown = Shown();
        return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(Shown().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

  private:
    QList<QAccessibleInterface*> Shown() const {
        QList<QAccessibleInterface*> shown;
        for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i) {
            QAccessibleInterface* iface = QAccessibleWidget::child(i);
            if (iface && !IsHidden(iface)) shown << iface;
        }
        return shown;
    }
};

// Returning nullptr for other objects lets Qt fall back to its own interfaces.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (className == QLatin1String("FieldImage"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("QToolBar")) return new ToolBarInterface(widget);
    return nullptr;
}

}  // namespace

void InstallInterfaces() {
    // A function-local static is initialised once, even when callers race.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void HideFromTree(QWidget* widget) {
    // The list is rebuilt on each query, so the mark takes effect at the tool bar's next query.
    widget->setProperty(HiddenProperty, true);
}

}  // namespace accessibility
