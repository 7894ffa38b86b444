// The spectrum view in the running window: drawn by the buffer cycle, driven by the mouse and the
// acquisition buttons.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <ostream>

#include "ui/dialogs/dpp_settings_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window_fixture.h"
#include "ui/widgets/paint_box.h"
#include "plot/drawing_busy.h"

namespace {

constexpr uint32_t Black = 0x000000, Blue = 0xFF0000, Grey = 0x808080, Green = 0x00FF00;

class SpectrumViewTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Form1->show();
    }

    static QPoint Column(int channel) { return {static_cast<int>(Form1->Spectrum.PlotLeft) + channel, 100}; }
    static void Press(int channel, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(Form1->PaintBox2, button, {}, Column(channel));
    }
    // While a button is held Qt Test sends the move itself.
    static void Move(int channel) { QTest::mouseMove(Form1->PaintBox2, Column(channel)); }
    // Without a button it would move the cursor instead, which sends nothing when the cursor is
    // already there; the hover move is sent directly.
    static void Hover(int channel) {
        const QPoint at = Column(channel);
        QMouseEvent move(QEvent::MouseMove, at, Form1->PaintBox2->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(Form1->PaintBox2, &move);
    }
    static void Release(int channel, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(Form1->PaintBox2, button, {}, Column(channel));
    }
    static void Drag(int from, int to) {
        Press(from);
        Move((from + to) / 2);
        Move(to);
        Release(to);
    }
    // Pixels of a colour on the shown picture inside a rectangle.
    static int Count(uint32_t colour, const QRect& area) {
        const QImage& picture = Form1->PaintBox2->Picture();
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb rgb = picture.pixel(x, y);
                found += static_cast<uint32_t>(qBlue(rgb) << 16 | qGreen(rgb) << 8 | qRed(rgb)) == colour;
            }
        return found;
    }
    static QRect Channels(int first, int last) {
        const SpectrumRenderer& plot = Form1->Spectrum;
        return QRect(QPoint(Column(first).x() + 1, static_cast<int>(plot.PlotTop) + 1),
                     QPoint(Column(last).x() - 1, static_cast<int>(plot.PlotBottom) - 1));
    }
};

TEST_F(SpectrumViewTest, CycleDrawsTheSpectrumAndItsCounters) {
    Form1->State.Histogram[300] = 40;
    Form1->State.TotalPulses = 40;
    Form1->State.Buffers = 20;
    Form1->State.SecondBuffers = 10;
    Form1->State.SecondPulses = 12;
    Cycle();
    EXPECT_EQ(Form1->SpectrumBitmap.size(), Form1->PaintBox2->size());
    EXPECT_EQ(Form1->PaintBox2->Picture(), Form1->SpectrumBitmap);
    EXPECT_GT(Form1->Spectrum.PlotRight, Form1->Spectrum.PlotLeft);
    EXPECT_EQ(Form1->Label1->text(), "TotalPulses: 40");
    EXPECT_EQ(Form1->Label2->text(), "AvgCountSpeed: 20.000 [1/s]");
    EXPECT_EQ(Form1->Label23->text(), "LastSecCountSpeed: 12 [1/s]");
    EXPECT_EQ(Form1->Label3->text(), "TotalTime: 2.0 [s]");
    EXPECT_EQ(Form1->Label8->text(), "A = 0.000 [Bq]");
    EXPECT_EQ(Form1->State.SecondTimer(), 0.1) << "reset by the draw, then advanced";
    EXPECT_FALSE(Form1->GroupBox4->isVisible());
    Form1->CheckBox5->setChecked(true);
    Cycle();
    EXPECT_TRUE(Form1->GroupBox4->isVisible());
}

TEST_F(SpectrumViewTest, NothingIsDrawnWhileADialogIsOpenOrAnotherDrawRuns) {
    Cycle();
    const QImage before = Form1->PaintBox2->Picture();
    Form1->State.Histogram[500] = 1000;
    Form1->State.TotalPulses = 5;
    FormSettings->show();
    Cycle();
    FormSettings->hide();
    DrawingBusy = true;
    Cycle();
    DrawingBusy = false;
    EXPECT_EQ(Form1->PaintBox2->Picture(), before);
    EXPECT_EQ(Form1->Label1->text(), "TotalPulses: 0");
    Cycle();
    EXPECT_EQ(Form1->Label1->text(), "TotalPulses: 5");
    EXPECT_NE(Form1->PaintBox2->Picture(), before);
}

TEST_F(SpectrumViewTest, DragHighlightsLiveThenReleaseHandsTheRangeToTheFit) {
    DrawOnePixelPerChannel();
    Press(100);
    Move(200);
    EXPECT_TRUE(Form1->SelectionDragging);
    EXPECT_EQ(Form1->SelectionStart, 100);
    EXPECT_EQ(Form1->SelectionEnd, 200);
    Cycle();
    EXPECT_GT(Count(Black, Channels(100, 200)), 90);
    EXPECT_EQ(Count(Blue, QRect(Column(100), Column(200)).adjusted(0, 18 - 100, 0, 18 - 100)), 101)
        << "the selection bar";
    Release(200);
    EXPECT_FALSE(Form1->SelectionDragging);
    EXPECT_TRUE(Form1->GroupBox5->isVisible());
    EXPECT_TRUE(Form1->Button1->isEnabled());
    EXPECT_TRUE(Form1->Button2->isEnabled());
    EXPECT_TRUE(Form1->Fit.RangeSet);
    EXPECT_EQ(Form1->Fit.State.first, 100);
    EXPECT_EQ(Form1->Fit.State.last, 200);
    Form1->State.Histogram[150] = 100;  // lifts the trace off the fitted line
    Cycle();
    EXPECT_EQ(Count(Black, Channels(100, 200)), 0);
    EXPECT_GT(Count(Grey, Channels(100, 200)), 0);
    EXPECT_GT(Count(Green, Channels(100, 200)), 0);
    EXPECT_EQ(Count(Blue, QRect(0, 18, Form1->PaintBox2->width(), 1)), 0);
}

struct DragCase {
    int from, to;  // pixel columns counted from the plot's left edge
    int32_t start, end;
    bool accepted;
};
// Parameters print as their values, which also keeps the test names stable from run to run.
void PrintTo(const DragCase& c, std::ostream* os) { *os << "from " << c.from << " to " << c.to; }

class Drags : public SpectrumViewTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drags, BoundsAndAcceptance) {
    const DragCase& c = GetParam();
    DrawOnePixelPerChannel();
    Form1->SetStatusText("Least squares fit fault, try another selection.");
    Drag(c.from, c.to);
    EXPECT_EQ(Form1->SelectionStart, c.start);
    EXPECT_EQ(Form1->SelectionEnd, c.end);
    EXPECT_EQ(Form1->GroupBox5->isVisible(), c.accepted);
    EXPECT_EQ(Form1->Button1->isEnabled(), c.accepted);
    EXPECT_EQ(Form1->Button2->isEnabled(), c.accepted);
    EXPECT_EQ(Form1->StatusText().isEmpty(), !c.accepted);
    EXPECT_EQ(Form1->Fit.RangeSet, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(, Drags,
                         ::testing::Values(DragCase{0, 1024, 0, 1024, true},     // the plot's two edges
                                           DragCase{600, 500, 500, 600, true},   // leftwards
                                           DragCase{100, 1500, 100, 1024, true}, // past the right edge
                                           DragCase{-5, 50, 0, 50, true},        // the press left of the plot takes nothing
                                           DragCase{100, 102, 100, 102, false},  // three channels
                                           DragCase{100, 103, 100, 103, true})); // four channels

TEST_F(SpectrumViewTest, PressesBeforeTheFirstDrawLeaveTheBounds) {
    Press(300);
    Release(400);
    EXPECT_EQ(Form1->SelectionStart, 0);
    EXPECT_EQ(Form1->SelectionEnd, 0);
    EXPECT_FALSE(Form1->GroupBox5->isVisible());
}

TEST_F(SpectrumViewTest, TriangleOnFlatBackgroundSeedsTheFit) {
    DrawOnePixelPerChannel();
    auto& h = Form1->State.Histogram;
    for (int i = 500; i <= 600; ++i) h[i] = 10;
    for (int i = 520; i <= 580; ++i) h[i] = 10 + 100 * (30 - std::abs(i - 550)) / 30;
    Drag(500, 600);
    const PeakFitState& seed = Form1->Fit.State;
    EXPECT_DOUBLE_EQ(seed.slope, 0);
    EXPECT_DOUBLE_EQ(seed.intercept, 10);
    EXPECT_DOUBLE_EQ(seed.amplitude, 100);
    EXPECT_DOUBLE_EQ(seed.centre, 550);
    EXPECT_DOUBLE_EQ(seed.width, 30);
    EXPECT_EQ(Form1->Label12->text(), "FWHM, [%]:  5.455");
    EXPECT_EQ(Form1->Label13->text(), "Center, [ch.]:  550.000");
    EXPECT_TRUE(Form1->Label11->text().startsWith("xi_2: "));
}

TEST_F(SpectrumViewTest, RightClickTogglesTheViewWithoutEndingADrag) {
    DrawOnePixelPerChannel();
    Press(100);
    Press(150, Qt::RightButton);
    Release(150, Qt::RightButton);
    EXPECT_EQ(Form1->Button5->text(), "Linear");
    EXPECT_TRUE(Form1->SelectionDragging);
    Release(200);
    Press(10, Qt::MiddleButton);
    Release(10, Qt::MiddleButton);
    EXPECT_EQ(Form1->Button5->text(), "Linear");
    Press(10, Qt::RightButton);
    Release(10, Qt::RightButton);
    EXPECT_EQ(Form1->Button5->text(), "Log");
}

struct ReadoutCase {
    bool calibrationInUse;
    float calCh1, calE1, calCh2, calE2;
    int column;  // from the plot's left edge
    const char* text;
};
void PrintTo(const ReadoutCase& c, std::ostream* os) {
    *os << (c.calibrationInUse ? "in use " : "not in use ") << c.calCh1 << "/" << c.calE1 << " " << c.calCh2 << "/"
        << c.calE2 << " at " << c.column;
}

class CursorReadout : public SpectrumViewTest, public ::testing::WithParamInterface<ReadoutCase> {};

TEST_P(CursorReadout, ShowsChannelOrEnergy) {
    const ReadoutCase& c = GetParam();
    Form1->State.CalCh1 = c.calCh1;
    Form1->State.CalE1 = c.calE1;
    Form1->State.CalCh2 = c.calCh2;
    Form1->State.CalE2 = c.calE2;
    Form1->CheckBox5->setChecked(c.calibrationInUse);
    DrawOnePixelPerChannel();
    Form1->Label21->setText("before");
    Hover(c.column);
    EXPECT_EQ(Form1->Label21->text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    , CursorReadout,
    ::testing::Values(ReadoutCase{true, 100, 200, 600, 1200, 300, "Energy: 601 keV"},  // 300.5 enters unrounded
                      ReadoutCase{false, 100, 200, 600, 1200, 300, "Channel: 300"},
                      ReadoutCase{false, 0, 0, 0, 0, 0, "Channel: 0"},
                      ReadoutCase{false, 0, 0, 0, 0, 1024, "Channel: 1024"},
                      ReadoutCase{false, 0, 0, 0, 0, 1100, "Channel: 1100"},
                      ReadoutCase{false, 0, 0, 0, 0, -1, "before"},                   // left of the plot
                      ReadoutCase{true, 100, 100, 100.5f, 600, 300, "Energy: 300 keV"}, // channels not apart
                      ReadoutCase{true, 0, 0, 1, 1000, 100, "before"},  // 100500 keV is past the readout
                      ReadoutCase{true, 0, 0, 1, 1000, 99, "Energy: 99500 keV"}));

TEST_F(SpectrumViewTest, ReadoutWaitsForTheFirstDraw) {
    Form1->Label21->setText("before");
    Hover(300);
    EXPECT_EQ(Form1->Label21->text(), "before");
}

TEST_F(SpectrumViewTest, StartStopTogglesOnlyTheCaption) {
    Form1->State.Histogram[3] = 8;
    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    EXPECT_EQ(Form1->Button7->text(), "Start");
    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    EXPECT_EQ(Form1->Button7->text(), "Stop");
    EXPECT_EQ(Form1->State.Histogram[3], 8);
}

TEST_F(SpectrumViewTest, ClearEmptiesTheSpectrumAndItsTotalsOnly) {
    AcquisitionState& s = Form1->State;
    s.TotalPulses = 50;
    s.Buffers = 50;
    Cycle();
    const QString meanRate = Form1->Label2->text();
    for (int i : {0, 1023, 1024, HistogramStorage - 1}) s.Histogram[i] = 9;
    s.RefPulseSum[RefPulseStorage - 1] = 2.5;
    s.WindowPulses = 3;
    s.SecondPulses = 4;
    s.SecondBuffers = 5;
    Form1->SelectionStart = 10;
    Form1->SelectionEnd = 20;
    Form1->Button5->setText("Linear");
    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    QTest::mouseClick(Form1->Button8, Qt::LeftButton);
    for (int i : {0, 1023, 1024, HistogramStorage - 1}) EXPECT_EQ(s.Histogram[i], 0) << i;
    EXPECT_EQ(s.RefPulseSum[RefPulseStorage - 1], 0.0);
    EXPECT_EQ(s.TotalPulses, 0u);
    EXPECT_EQ(s.TotalTime(), 0.0);
    EXPECT_EQ(s.WindowPulses, 0.0f);
    EXPECT_EQ(s.SecondPulses, 4u);
    EXPECT_EQ(s.SecondTimer(), 0.5);
    EXPECT_EQ(Form1->SelectionStart, 10);
    EXPECT_EQ(Form1->SelectionEnd, 20);
    EXPECT_EQ(Form1->Button5->text(), "Linear");
    EXPECT_EQ(Form1->Button7->text(), "Start");
    Cycle();
    EXPECT_EQ(Form1->Label1->text(), "TotalPulses: 0");
    EXPECT_EQ(Form1->Label3->text(), "TotalTime: 0.0 [s]");
    EXPECT_EQ(Form1->Label2->text(), meanRate) << "no rate until more than 0.1 s has passed";
}

TEST_F(SpectrumViewTest, GainButtonsStepThroughTheFactorsAndClear) {
    auto pressAndRead = [](QPushButton* button) {
        Form1->State.Histogram[7] = 1;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Form1->State.Histogram[7], 0) << "every press clears";
        return Form1->Label25->text();
    };
    EXPECT_EQ(pressAndRead(Form1->Button10), "32");
    EXPECT_EQ(FormSettings->GainShift, 0);
    QStringList factors;
    for (int i = 0; i < 6; ++i) factors << pressAndRead(Form1->Button9);
    EXPECT_EQ(factors, QStringList({"16", "8", "4", "2", "1", "1"}));
    EXPECT_EQ(FormSettings->GainShift, 5);
    EXPECT_EQ(pressAndRead(Form1->Button10), "2");
    EXPECT_EQ(FormSettings->GainShift, 4);
}

TEST_F(SpectrumViewTest, PlotsFollowTheWindowSize) {
    // The sizes follow the outer frame, borders included: the offscreen platform draws one of
    // 2 pixels a side, so a client area of 1200 x 900 is a window of 1204 x 904.
    Form1->resize(1200, 900);
    const QSize outer = Form1->frameGeometry().size();
    ASSERT_EQ(outer, QSize(1204, 904)) << "the test platform's frame";
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PaintBox2->width() == 1160; }, 2000));
    EXPECT_EQ(Form1->PaintBox2->size(), QSize(1160, 684));
    EXPECT_EQ(Form1->PaintBox2->pos(), QPoint(16, 120));
    EXPECT_EQ(Form1->GroupBox1->width(), 1178);
    EXPECT_EQ(Form1->PaintBox1->width(), 1177);
    EXPECT_EQ(Form1->GroupBox2->size(), QSize(1178, 554));
    EXPECT_EQ(Form1->PaintBox3->size(), QSize(1175, 531));
    Cycle();
    EXPECT_EQ(Form1->SpectrumBitmap.size(), QSize(1160, 684));
}

}  // namespace
