#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QWidget>

#include "ui/widgets/control_maker.h"

// A caption is sized as the label's own size hint would size it, for plain and rich texts, for
// labels with a margin, an indent or another alignment, and when only digits change (the
// program's font sets them in one width).
TEST(SetCaption, SizesTheLabelAsItsSizeHint) {
    QWidget parent;
    parent.setFont(QFont("DejaVu Sans", 8));
    QLabel plain(&parent), right(&parent), margin(&parent), rich(&parent);
    right.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    margin.setMargin(3);
    margin.setIndent(4);
    rich.setTextFormat(Qt::RichText);
    // Each text differs from the one before: an unchanged caption is left as it is.
    const QString texts[] = {"0", "", "TotalPulses: 1234567", "TotalPulses: 1111111", "TotalPulses: 9999999",
                             "xi_2: incorrect", "cps: 99999.999 [1/s]", "<b>Bold</b>", "<b>Bold 1</b>",
                             "<b>Bold 8</b>", "FWHM, [%]:  6.891", "FWHM, [%]:  1.111", "FWHM, [%]:  8.008",
                             "FWHM, [%]:  18.008", "A wide text that runs on and on and on"};
    for (QLabel* label : {&plain, &right, &margin, &rich}) {
        for (const QString& text : texts) {
            SetCaption(label, text);
            EXPECT_EQ(label->size(), label->sizeHint()) << text.toStdString();
        }
    }
}
