// Qt's menu bar and tool bar each take an icon for their overflow button as
// they are made, and the first icon read from a file makes Qt load every
// image-format plugin it has. The button shows only when the window is too
// narrow for its menus or buttons, so with this style the two icons are read
// when first painted. Everything else is the application's usual style.
#pragma once

#include <QProxyStyle>

namespace deferredicons {

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT

  public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes the application's style a DeferredIconStyle over the style it would
// have had. Call after the QApplication is made, before any widget.
void Install();

}  // namespace deferredicons
