#include "plot/text_cache.h"

#include <QFontMetrics>
#include <QTransform>
#include <algorithm>

#include "plot/tabular_digits.h"

void TextCache::UseFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    for (Text& kept : texts_) kept = Text{};
    tabular_.reset();
}

const TextCache::Text& TextCache::Get(const QString& text, const QFontMetrics& metrics) {
    ++uses_;
    auto found = std::find_if(texts_.begin(), texts_.end(),
                              [&](const Text& kept) { return kept.lastUse != 0 && kept.text == text; });
    if (found == texts_.end()) {
        // A text met for the first time may be gone by the next draw (the value labels follow the
        // largest count): it is measured now and laid out only if it comes again, since laying
        // out costs more than drawing it plainly once.
        const int width = Width(text, metrics);
        found = std::min_element(texts_.begin(), texts_.end(),
                                 [](const Text& a, const Text& b) { return a.lastUse < b.lastUse; });
        found->text = text;
        found->width = width;
        found->laidOut = QStaticText();
        found->isLaidOut = false;
    } else if (!found->isLaidOut) {
        found->laidOut = QStaticText(text);
        found->laidOut.setTextFormat(Qt::PlainText);
        found->laidOut.prepare(QTransform(), font_);
        found->isLaidOut = true;
    }
    found->lastUse = uses_;
    return *found;
}

int TextCache::Width(const QString& text, const QFontMetrics& metrics) {
    // A value label that only moved its digits is as wide as the one it came from.
    if (!tabular_) tabular_ = SetsDigitsInOneWidth(metrics);
    if (*tabular_) {
        for (const Text& kept : texts_)
            if (kept.lastUse != 0 && DigitsChangedOnly(kept.text, text)) return kept.width;
    }
    return metrics.horizontalAdvance(text);
}
