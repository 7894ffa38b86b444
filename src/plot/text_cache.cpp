#include "plot/text_cache.h"

#include <QFontMetrics>
#include <QTransform>
#include <algorithm>

const TextCache::Text& TextCache::Get(const QString& text, const QFont& font, const QFontMetrics& metrics) {
    if (font != font_) {
        font_ = font;
        for (Text& kept : texts_) kept = Text{};
    }
    ++uses_;
    auto found = std::find_if(texts_.begin(), texts_.end(),
                              [&](const Text& kept) { return kept.lastUse != 0 && kept.text == text; });
    if (found == texts_.end()) {
        found = std::min_element(texts_.begin(), texts_.end(),
                                 [](const Text& a, const Text& b) { return a.lastUse < b.lastUse; });
        found->text = text;
        found->laidOut = QStaticText(text);
        found->laidOut.setTextFormat(Qt::PlainText);
        found->laidOut.prepare(QTransform(), font);
        found->width = metrics.horizontalAdvance(text);
    }
    found->lastUse = uses_;
    return *found;
}
