/*
 * Scales a fixed set of indicator, label-spacing and small-icon metrics by the zoom that the
 * widget's top-level window carries in kZoomProperty, after clampZoom. Every other metric, and any
 * query without a widget, gets the base style's value unchanged.
 */
#include "ui/ZoomStyle.h"

#include "ui/model/Zoom.h"

#include <QWidget>

namespace vesk {

int ZoomStyle::pixelMetric(PixelMetric metric,
                           const QStyleOption* option,
                           const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
    case PM_SmallIconSize:
    case PM_ListViewIconSize:
    case PM_MenuButtonIndicator:
        break;
    default:
        return base;
    }
    // With no widget there is no window to read a zoom from.
    if (!widget) {
        return base;
    }
    const QVariant zoom = widget->window()->property(kZoomProperty);
    return zoom.isValid() ? scaled(base, clampZoom(zoom.toInt())) : base;
}

} // namespace vesk
