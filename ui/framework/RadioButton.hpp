#pragma once

#include <QRadioButton>
#include <memory>

class QStyle;

namespace zolt {

// A radio button whose caption starts 17 pixels in, where the layouts put
// it: a 13-pixel circle and 4 pixels of space. The toolkit's style keeps
// more space before the caption, which would push the last characters of a
// caption sized for its box out of it. The whole box takes clicks, as the
// layouts' boxes do.
class RadioButton : public QRadioButton {
    Q_OBJECT

public:
    explicit RadioButton(QWidget* parent = nullptr);
    ~RadioButton() override;
    RadioButton(const RadioButton&) = delete;
    RadioButton& operator=(const RadioButton&) = delete;

    // How far in the caption starts.
    static constexpr int kCaptionStart = 17;

private:
    std::unique_ptr<QStyle> style_;
};

} // namespace zolt
