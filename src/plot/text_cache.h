#pragma once
#include <QFont>
#include <QStaticText>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QFontMetrics;

// The plot's texts measured once and kept while they are drawn, draw after draw, and laid out once
// they come again: the channel axis and the titles read the same from one buffer to the next.
class TextCache {
public:
    struct Text {
        QString text;
        QStaticText laidOut;  // once the text has been asked for a second time
        bool isLaidOut = false;
        int width = 0;  // the advance, as QFontMetrics gives it
        uint64_t lastUse = 0;
    };

    // The font of the texts asked for from now on; a new one empties the cache.
    void UseFont(const QFont& font);
    // The text laid out in the font in use, measured by `metrics` (the same font on the picture),
    // taken from the cache or laid out now in place of the text unused for longest.
    const Text& Get(const QString& text, const QFontMetrics& metrics);

private:
    int Width(const QString& text, const QFontMetrics& metrics);

    static constexpr int Capacity = 48;  // two axes' labels and the titles, with room for a change of scale
    QFont font_;
    std::optional<bool> tabular_;  // whether font_ sets its digits in one width, once probed
    std::array<Text, Capacity> texts_;
    uint64_t uses_ = 0;
};
