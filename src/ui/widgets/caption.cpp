// SetCaption: a label's new text, and the size that fits it. The counters and the fit values
// change ten times a second, so the size is worked out only when the text's width can change.
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTextDocument>
#include <optional>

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

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether the label's font sets every digit in one width without kerning, beside each other or
// beside the signs numbers come with, as tabular figures do. Probed once for the font in use.
bool TabularDigits(const QLabel* label) {
    static std::optional<QFont> probed;
    static bool tabular = false;
    if (probed == label->font()) return tabular;
    const QFontMetrics metrics = label->fontMetrics();
    const int digit = metrics.horizontalAdvance(QStringLiteral("0"));
    const QString neighbours = QStringLiteral(" .,:;-+%()[]/") + QChar(0x00B1);
    tabular = true;
    for (char16_t a = u'0'; a <= u'9' && tabular; ++a) {
        tabular = metrics.horizontalAdvance(QString(QChar(a))) == digit;
        for (char16_t b = u'0'; b <= u'9' && tabular; ++b)
            tabular = metrics.horizontalAdvance(QString(QChar(a)) + QChar(b)) == 2 * digit;
        for (const QChar n : neighbours) {
            if (!tabular) break;
            tabular = metrics.horizontalAdvance(QString(n) + QChar(a)) == metrics.horizontalAdvance(QString(n) + u'0') &&
                      metrics.horizontalAdvance(QString(QChar(a)) + n) == metrics.horizontalAdvance(QString(u'0') + n);
        }
    }
    probed = label->font();
    return tabular;
}

// Whether `to` reads as `from` but for digits that became other digits.
bool DigitsChangedOnly(const QString& from, const QString& to) {
    if (from.size() != to.size()) return false;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (from[i] != to[i] && !(IsDigit(from[i]) && IsDigit(to[i]))) return false;
    }
    return true;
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
