#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "ui/widgets/control_maker.h"

// A caption is sized as the label's own size hint would size it, for plain and rich texts, and
// for labels with a margin, an indent or another alignment.
TEST(SetCaption, SizesTheLabelAsItsSizeHint) {
    QWidget parent;
    QLabel plain(&parent), right(&parent), margin(&parent), rich(&parent);
    right.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    margin.setMargin(3);
    margin.setIndent(4);
    rich.setTextFormat(Qt::RichText);
    // Each text differs from the one before: an unchanged caption is left as it is.
    const QString texts[] = {"0", "", "TotalPulses: 1234567", "xi_2: incorrect", "cps: 99999.999 [1/s]",
                             "<b>Bold</b>", "FWHM, [%]:  6.891", "A wide text that runs on and on and on"};
    for (QLabel* label : {&plain, &right, &margin, &rich}) {
        for (const QString& text : texts) {
            SetCaption(label, text);
            EXPECT_EQ(label->size(), label->sizeHint()) << text.toStdString();
        }
    }
}
