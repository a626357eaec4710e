#include "ui/framework/RadioButton.hpp"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>

namespace zolt {
namespace {

// The application's style, with the space between the circle and the caption
// made up to the caption's start, and the whole box taking clicks: the style
// would take them over the circle and the caption alone, and a screen reader
// is told the same smaller box.
class CaptionStartStyle : public QProxyStyle {
public:
    CaptionStartStyle() : QProxyStyle(QApplication::style()->name()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_RadioButtonLabelSpacing) {
            const int circle = QProxyStyle::pixelMetric(PM_ExclusiveIndicatorWidth, option, widget);
            return std::max(0, RadioButton::kCaptionStart - circle);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        if (element == SE_RadioButtonClickRect && option != nullptr) {
            return option->rect;
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

} // namespace

RadioButton::RadioButton(QWidget* parent)
    : QRadioButton(parent), style_(std::make_unique<CaptionStartStyle>()) {
    setStyle(style_.get());
}

RadioButton::~RadioButton() {
    // The widget lets go of its style before the style goes.
    setStyle(nullptr);
}

} // namespace zolt
