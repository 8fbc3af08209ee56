// The forms are laid out in pixels for a 120-dpi screen; these scale such
// sizes and positions to the screen's logical resolution.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

namespace designscale {

inline constexpr double DesignDpi = 120.0;

double Factor(const QWidget* widget);
int Scaled(const QWidget* widget, int designPixels);
QSize Scaled(const QWidget* widget, QSize design);

// Scales the geometry that `form`'s layout file gives each of its children.
void ScaleChildren(QWidget* form);

}  // namespace designscale
