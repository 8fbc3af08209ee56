// What assistive technology needs beyond Qt's own accessible interfaces: the
// field picture presented as a graphic, and widgets that a tool bar keeps out
// of the accessibility tree (a gap between its buttons is nothing to read).
#pragma once

class QWidget;

namespace accessibility {

// Installs the interfaces, once per process; call it before the first
// accessible interface of the window is asked for, as they are cached.
void InstallInterfaces();

// Leaves `widget`, a child of a tool bar, out of the tool bar's accessible children.
void HideFromTree(QWidget* widget);

}  // namespace accessibility
