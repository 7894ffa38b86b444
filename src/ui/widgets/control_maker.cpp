#include "ui/widgets/control_maker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <optional>

namespace {
constexpr int EditHeight = 21;
}

void Place(QWidget* widget, int left, int top, int width, int height) {
    if (width < 0 || height < 0) {
        widget->adjustSize();
        if (width < 0) width = widget->width();
        if (height < 0) height = widget->height();
    }
    widget->setGeometry(left, top, width, height);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top) {
    return Placed(new QLabel(text, parent), left, top);
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::TabFocus);
    return Placed(button, left, top, width, height);
}

QLineEdit* MakeEdit(QWidget* parent, const QString& text, int left, int top, int width) {
    return Placed(new QLineEdit(text, parent), left, top, width, EditHeight);
}

namespace {

// The size QLabel's own size hint gives a plain one-line label, worked out with one text layout:
// the hint lays the text out three times (for its minimum size too), and the counters and fit
// values change every buffer. Labels of any other kind are left to the hint.
std::optional<QSize> PlainLabelSize(const QLabel* label, const QString& text) {
    const bool plain = label->textFormat() == Qt::PlainText ||
                       (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    if (!plain || label->wordWrap() || label->margin() != 0 || label->indent() > 0 || label->frameWidth() != 0 ||
        label->buddy())
        return std::nullopt;
    const QMargins margins = label->contentsMargins();
    const QSize around(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int flags = QStyle::visualAlignment(label->layoutDirection(), label->alignment()) &
                      ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QRect box = label->fontMetrics().boundingRect(0, 0, 2000 - around.width(), 2000, flags, text);
    return (box.size() + around).expandedTo(label->minimumSize());
}

}  // namespace

void SetCaption(QLabel* label, const QString& text) {
    // Most counters read the same from one buffer to the next; an unchanged caption costs no new
    // layout and no repaint.
    if (label->text() == text) return;
    label->setText(text);
    if (const auto size = PlainLabelSize(label, text))
        label->resize(*size);
    else
        label->adjustSize();
}
