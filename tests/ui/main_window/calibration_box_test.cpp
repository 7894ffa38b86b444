// The energy calibration box in the running window: typed and picked energies, '<<' and '.'.
#include <QCheckBox>
#include <QPushButton>

#include "ui/main_window_fixture.h"
#include "ui/widgets/numeric_edit.h"
#include "ui/widgets/pick_list.h"

namespace {

class CalibrationBoxTest : public MainWindowFixture {
protected:
    static void SetPoints(float ch1, float e1, float ch2, float e2) {
        AcquisitionState& s = Form1->State;
        s.CalCh1 = ch1;
        s.CalE1 = e1;
        s.CalCh2 = ch2;
        s.CalE2 = e2;
    }
    // The line of the isotope list that names a nuclide.
    static int LineOf(QComboBox* box, const QString& nuclide) {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).endsWith(" " + nuclide)) return i;
        ADD_FAILURE() << nuclide.toStdString();
        return 0;
    }
};

}  // namespace

TEST_F(CalibrationBoxTest, TypedEnergyIsYellowUntilEnterStoresIt) {
    SetDecimalSeparatorOverride(',');
    SetPoints(0, 0, 600, 0);
    QLineEdit* edit = Form1->Edit33;
    Retype(edit, "1332.5");
    EXPECT_EQ(edit->text(), "1332,5") << "a full stop is typed as a comma";
    EXPECT_TRUE(IsEditPending(edit));
    EXPECT_EQ(Form1->State.CalE2, 0.0f) << "typing stores nothing";
    EXPECT_FALSE(Form1->CheckBox5->isEnabled());

    Enter(edit);
    EXPECT_EQ(Form1->State.CalE2, 1332.5f);
    EXPECT_EQ(edit->text(), "1332,5") << "Enter leaves no character";
    EXPECT_FALSE(IsEditPending(edit));
    EXPECT_TRUE(Form1->CheckBox5->isEnabled());
    EXPECT_FALSE(Form1->CheckBox5->isChecked()) << "the user puts it in force";

    Retype(Form1->Edit32, "661.7");
    Enter(Form1->Edit32);
    EXPECT_EQ(Form1->State.CalE1, 661.7f);
    EXPECT_EQ(Form1->Edit32->text(), "661,700012207031") << "the stored single-precision value";
    EXPECT_EQ(Form1->Edit32->cursorPosition(), 0) << "a long value shows its first digits";
}

TEST_F(CalibrationBoxTest, TextThatIsNoEnergyChangesNothing) {
    SetDecimalSeparatorOverride(',');
    Form1->State.CalE1 = 5.0f;
    QLineEdit* edit = Form1->Edit32;
    // A number beyond single precision would store as infinity.
    for (const QString& text : {QString(","), QString(), QString(40, QChar('9'))}) {
        Retype(edit, "7");
        ASSERT_TRUE(IsEditPending(edit));
        Retype(edit, text);
        EXPECT_TRUE(IsEditPending(edit)) << "the colour stays: " << text.toStdString();
        Enter(edit);
        EXPECT_EQ(Form1->State.CalE1, 5.0f);
        EXPECT_EQ(edit->text(), text);
        EXPECT_TRUE(IsEditPending(edit));
    }
    EXPECT_FALSE(Form1->CheckBox5->isEnabled());
}

TEST_F(CalibrationBoxTest, LeavingTheEditStoresTheEnergy) {
    Activate();
    Form1->Edit32->setFocus();
    Retype(Form1->Edit32, "122");
    Form1->Edit33->setFocus();
    EXPECT_EQ(Form1->State.CalE1, 122.0f);
    EXPECT_FALSE(IsEditPending(Form1->Edit32));
}

struct DotCase {
    const char* name;
    bool row2;                        // '.' of the second point, else of the first
    float ch1, e1, ch2, e2;           // the points before
    bool checkedBefore;
    bool checked, enabled;            // CheckBox5 after
};

class DotButtons : public CalibrationBoxTest, public ::testing::WithParamInterface<DotCase> {};

TEST_P(DotButtons, PointGoesToTheOriginAndDecidesTheOk) {
    const DotCase& c = GetParam();
    SetPoints(c.ch1, c.e1, c.ch2, c.e2);
    Form1->CheckBox5->setEnabled(true);
    Form1->CheckBox5->setChecked(c.checkedBefore);
    Form1->Edit30->setText("x");
    Form1->Edit31->setText("x");
    Form1->Edit32->setText("x");
    Form1->Edit33->setText("x");
    QTest::mouseClick(c.row2 ? Form1->Button4 : Form1->Button3, Qt::LeftButton);
    const AcquisitionState& s = Form1->State;
    EXPECT_EQ(c.row2 ? s.CalCh2 : s.CalCh1, 0.0f);
    EXPECT_EQ(c.row2 ? s.CalE2 : s.CalE1, 0.0f);
    EXPECT_EQ(c.row2 ? s.CalCh1 : s.CalCh2, c.row2 ? c.ch1 : c.ch2) << "the other point stays";
    EXPECT_EQ((c.row2 ? Form1->Edit31 : Form1->Edit30)->text(), "0");
    EXPECT_EQ((c.row2 ? Form1->Edit33 : Form1->Edit32)->text(), "0");
    EXPECT_EQ((c.row2 ? Form1->Edit30 : Form1->Edit31)->text(), "x");
    EXPECT_EQ(Form1->CheckBox5->isChecked(), c.checked);
    EXPECT_EQ(Form1->CheckBox5->isEnabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    , DotButtons,
    ::testing::Values(DotCase{"Row1WithUsablePoint2", false, 300, 300, 600, 661.7f, false, true, true},
                      DotCase{"Row2WithUsablePoint1", true, 600, 661.7f, 300, 300, false, true, true},
                      DotCase{"Row2WithPoint1AtOrigin", true, 0, 0, 600, 661.7f, true, false, false},
                      DotCase{"Row1WithPoint2AtOneKeV", false, 300, 300, 600, 1, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationBoxTest, PickedIsotopeLineFillsTheEnergy) {
    Form1->show();
    PickList* box = Form1->ComboBox1;
    const int cs137 = LineOf(box, "Cs-137");
    ASSERT_EQ(box->itemText(cs137), "661.66 Cs-137");
    Pick(box, cs137);
    EXPECT_EQ(box->view()->minimumWidth(), 190);
    EXPECT_TRUE(QTest::qWaitFor([box] { return box->view()->width() >= 190; }, 2000)) << "wider than its box";
    EXPECT_EQ(Form1->State.CalE1, 661.66f);
    EXPECT_EQ(Form1->Edit32->text(), FloatText(661.66f));
    EXPECT_FALSE(IsEditPending(Form1->Edit32));

    // Under a decimal comma the line's energy is no number: it is shown but not taken.
    SetDecimalSeparatorOverride(',');
    Form1->ComboBox2->view()->setMinimumWidth(0);
    Pick(Form1->ComboBox2, LineOf(Form1->ComboBox2, "Co-60"));
    EXPECT_EQ(Form1->Edit33->text(), "1173.23");
    EXPECT_EQ(Form1->State.CalE2, 0.0f);
    EXPECT_EQ(Form1->ComboBox2->view()->minimumWidth(), 190);
}

TEST_F(CalibrationBoxTest, OnlySpacesDelimitTheEnergyOfALine) {
    Form1->show();
    PickList* box = Form1->ComboBox2;
    box->addItem("   59.54  Am-241");
    box->addItem("661.66\tCs-137");
    Pick(box, box->count() - 2);
    EXPECT_EQ(Form1->Edit33->text(), "59.5400009155273");
    EXPECT_EQ(Form1->State.CalE2, 59.54f);
    Pick(box, box->count() - 1);
    EXPECT_EQ(Form1->Edit33->text(), "661.66\tCs-137");
    EXPECT_EQ(Form1->State.CalE2, 59.54f);
}

TEST_F(CalibrationBoxTest, TakingTheFittedCentreEnablesTheOkOnlyWithAnEnergy) {
    FitResult fit;
    fit.parameters[FitCentre] = 661.7;
    fit.parameters[FitWidth] = 40;
    Form1->ShowFitResults(fit);
    Form1->Button1->setEnabled(true);
    Form1->Button2->setEnabled(true);

    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    EXPECT_EQ(Form1->State.CalCh1, 661.7f);
    EXPECT_EQ(Form1->Edit30->text(), "661.700012207031");
    EXPECT_EQ(Form1->Edit30->cursorPosition(), 0) << "a long value shows its first digits";
    EXPECT_FALSE(Form1->CheckBox5->isEnabled()) << "no energy above 1 keV yet";

    Form1->State.CalE2 = 1.5f;
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    EXPECT_EQ(Form1->State.CalCh2, 661.7f);
    EXPECT_EQ(Form1->Edit31->text(), "661.700012207031");
    EXPECT_TRUE(Form1->CheckBox5->isEnabled());

    // Taking a channel never takes the calibration out of force.
    Form1->CheckBox5->setChecked(true);
    fit.parameters[FitCentre] = 0;
    Form1->ShowFitResults(fit);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    EXPECT_TRUE(Form1->CheckBox5->isChecked());
    EXPECT_TRUE(Form1->CheckBox5->isEnabled());
}
