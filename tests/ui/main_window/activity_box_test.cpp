// The activity box in the running window: the energy window, the background and the factor.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/main_window_fixture.h"
#include "ui/widgets/numeric_edit.h"

namespace {

class ActivityBoxTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A line through the origin, one keV per channel: the window's bounds are its channels.
        Form1->State.CalCh2 = 1000;
        Form1->State.CalE2 = 1000;
        Form1->CheckBox5->setChecked(true);
    }
    static void Type(QLineEdit* edit, const QString& text) {
        Retype(edit, text);
        Enter(edit);
    }
    static void SetCounters(AcquisitionState& s) {
        s.TotalPulses = 50;
        s.Buffers = 50;
        s.WindowPulses = 3.0f;
        s.SecondPulses = 4;
        s.SecondBuffers = 5;
    }
};

}  // namespace

TEST_F(ActivityBoxTest, LeavingAWindowBoundStartsANewPeriodEvenUnchanged) {
    AcquisitionState& s = Form1->State;
    s.Histogram[300] = 7;
    Activate();
    Cycle();
    ASSERT_TRUE(Form1->GroupBox4->isVisible());
    struct Case {
        QLineEdit* edit;
        const char* text;  // what the edit holds when left
        float emin, emax;
    };
    const Case cases[] = {
        {Form1->Edit1, "0", 0, 0},      // unchanged
        {Form1->Edit1, "250", 250, 0},
        {Form1->Edit2, "", 250, 0},     // no number: the bound stays, the period restarts all the same
        {Form1->Edit2, "900", 250, 900},
    };
    for (const Case& c : cases) {
        SetCounters(s);
        c.edit->setFocus();
        Retype(c.edit, c.text);
        Form1->Edit4->setFocus();
        EXPECT_EQ(s.ActEmin, c.emin) << c.text;
        EXPECT_EQ(s.ActEmax, c.emax) << c.text;
        EXPECT_EQ(s.TotalPulses, 0u) << c.text;
        EXPECT_EQ(s.TotalTime(), 0.0) << c.text;
        EXPECT_EQ(s.WindowPulses, 0.0f) << c.text;
        EXPECT_EQ(s.SecondPulses, 4u) << "the one-second readout goes on";
        EXPECT_EQ(s.SecondTimer(), 0.5);
        EXPECT_EQ(s.Histogram[300], 7) << "the spectrum stays";
    }
    EXPECT_EQ(Form1->Edit1->text(), "250");
    EXPECT_EQ(Form1->Edit2->text(), "900");
}

TEST_F(ActivityBoxTest, BackgroundAndFactorTakeFractionsAndKeepThePeriod) {
    SetDecimalSeparatorOverride(',');
    AcquisitionState& s = Form1->State;
    SetCounters(s);
    Retype(Form1->Edit3, "2.5");
    EXPECT_EQ(Form1->Edit3->text(), "2,5");
    EXPECT_TRUE(IsEditPending(Form1->Edit3));
    Enter(Form1->Edit3);
    Type(Form1->Edit4, "0,1");
    EXPECT_EQ(s.ActBckg, 2.5f);
    EXPECT_EQ(s.ActSlope, 0.1f);
    EXPECT_EQ(Form1->Edit4->text(), "0,100000001490116");
    EXPECT_FALSE(IsEditPending(Form1->Edit3));
    EXPECT_EQ(s.TotalPulses, 50u);
    EXPECT_EQ(s.TotalTime(), 5.0);

    // Letters and a full stop in a bound insert nothing; a text that is no number stores nothing.
    Retype(Form1->Edit1, "1a.-");
    EXPECT_EQ(Form1->Edit1->text(), "1");
    Type(Form1->Edit3, ",");
    EXPECT_EQ(s.ActBckg, 2.5f);
    EXPECT_EQ(Form1->Edit3->text(), ",");
}

struct WindowCase {
    const char* name;
    const char *emin, *emax;
    float windowPulses;
    const char *rate, *activity;
};

class ActivityWindows : public ActivityBoxTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ActivityWindows, RateAndActivityOfTheWindow) {
    const WindowCase& c = GetParam();
    Type(Form1->Edit1, c.emin);
    Type(Form1->Edit2, c.emax);
    Type(Form1->Edit3, "2");
    Type(Form1->Edit4, "3");
    const std::vector<int16_t> pulses = Pulses({400, 400, 400, 400, 400});
    for (int i = 0; i < 10; ++i) Cycle(pulses);
    EXPECT_EQ(Form1->State.TotalPulses, 50u);
    EXPECT_EQ(Form1->State.WindowPulses, c.windowPulses);
    Cycle();
    EXPECT_EQ(Form1->Label10->text(), c.rate);
    EXPECT_EQ(Form1->Label8->text(), c.activity);
}

INSTANTIATE_TEST_SUITE_P(, ActivityWindows,
                         ::testing::Values(WindowCase{"AroundThePulses", "300", "500", 50, "cps: 50.000 [1/s]",
                                                      "A = 144.000 [Bq]"},
                                           // ActEmin above ActEmax: nothing is in the window
                                           WindowCase{"Reversed", "500", "300", 0, "cps: 0.000 [1/s]",
                                                      "A = -6.000 [Bq]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivityBoxTest, CaretTakesTheWindowRateAsBackground) {
    struct Case {
        float background;  // before
        bool pending;      // Edit3 after
    };
    for (const Case& c : {Case{0.0f, true}, Case{3.3f, false}}) {
        Form1->State.ActBckg = c.background;
        Form1->Edit3->setText("x");
        SetEditPending(Form1->Edit3, false);
        Form1->State.WindowCps = 3.3f;
        QTest::mouseClick(Form1->Button6, Qt::LeftButton);
        EXPECT_EQ(Form1->State.ActBckg, 3.3f);
        EXPECT_EQ(Form1->Edit3->text(), "3.29999995231628");
        EXPECT_EQ(IsEditPending(Form1->Edit3), c.pending) << c.background;
    }
}
