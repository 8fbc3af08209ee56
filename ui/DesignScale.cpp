/*
 * Scales design-pixel geometry by the widget's horizontal logical dpi over DesignDpi, using the
 * same factor for both axes.
 */
#include "DesignScale.h"

#include <QtMath>

namespace designscale {

double Factor(const QWidget* widget) {
    return widget->logicalDpiX() / DesignDpi;
}

// At 144 dpi the factor is 1.2, so 10 design pixels become 12; at 96 dpi they become 8.
int Scaled(const QWidget* widget, int designPixels) {
    return qRound(designPixels * Factor(widget));
}

QSize Scaled(const QWidget* widget, QSize design) {
    return {Scaled(widget, design.width()), Scaled(widget, design.height())};
}

void ScaleChildren(QWidget* form) {
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = child->geometry();
        child->setGeometry(Scaled(form, g.x()), Scaled(form, g.y()), Scaled(form, g.width()),
                           Scaled(form, g.height()));
        // Geometry is scaled in place, so a second call scales it again.
        ScaleChildren(child);
    }
}

}  // namespace designscale
