// SetCaption: a label's new text, and the size that fits it. The counters and the fit values
// change ten times a second, so the size is worked out only when the text's width can change.
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTextDocument>
#include <optional>

#include "plot/tabular_digits.h"
#include "ui/widgets/control_maker.h"

namespace {

// The size QLabel's own size hint gives a plain one-line label, worked out with one text layout
// where the hint takes three (it lays the text out for its minimum size too). Labels of any other
// kind are left to the hint.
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

// Whether the label's font sets its digits in one width; probed once for the font in use.
bool TabularDigits(const QLabel* label) {
    static std::optional<QFont> probed;
    static bool tabular = false;
    if (probed == label->font()) return tabular;
    tabular = SetsDigitsInOneWidth(label->fontMetrics());
    probed = label->font();
    return tabular;
}

// The text and the size the label was last fitted to.
constexpr char FittedText[] = "halvermossFittedText";
constexpr char FittedSize[] = "halvermossFittedSize";

}  // namespace

void SetCaption(QLabel* label, const QString& text) {
    // Most counters read the same from one buffer to the next; an unchanged caption costs no new
    // layout and no repaint.
    if (label->text() == text) return;
    label->setText(text);
    // A counter that only moved its digits keeps its width in a font with tabular digits.
    if (label->size() == label->property(FittedSize).toSize() &&
        DigitsChangedOnly(label->property(FittedText).toString(), text) && TabularDigits(label))
        return;
    if (const auto size = PlainLabelSize(label, text))
        label->resize(*size);
    else
        label->adjustSize();
    label->setProperty(FittedText, text);
    label->setProperty(FittedSize, label->size());
}
