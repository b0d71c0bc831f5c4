#pragma once

// The application's style, scaling the marks Qt draws at a fixed size (check boxes, radio
// buttons, the arrows of drop-down lists, small icons) with the zoom of the window they are in,
// so a window at 150 % has check boxes that match its fonts. A window tells its zoom through
// the property kZoomProperty (percent); windows without it are drawn at 100 %.

#include <QProxyStyle>

namespace vesk {

inline constexpr char kZoomProperty[] = "veskZoom";

class ZoomStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric,
                    const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace vesk
