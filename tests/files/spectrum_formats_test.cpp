#include <gtest/gtest.h>

#include <cmath>

#include "files/n42_format.h"
#include "files/spe_format.h"
#include "files/spectrum_formats.h"
#include "temp_folder.h"

namespace {

SpectrumRecord SampleRecord() {
    SpectrumRecord record;
    for (size_t k = 0; k < record.counts.size(); ++k) record.counts[k] = static_cast<int32_t>((k * 7919) % 100000);
    record.counts[0] = -12;
    record.counts[1] = INT32_MAX;
    record.counts[1023] = INT32_MIN;
    record.liveTime = 598.25;
    record.realTime = 600.5;
    record.startTime = 1767268800;  // 2026-01-01 12:00:00 UTC
    record.calibration = *LowerEdgeCalibration(100.25, 59.54, 661.7, 661.66);
    record.title = "Cs-137 & Am-241 <shelf 2>";
    return record;
}

std::string Repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

void ExpectSameCalibration(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], std::abs(expected[i]) * 1e-13);
}

}  // namespace

TEST(SpectrumFormats, EachFormatKeepsWhatItCanHold) {
    const struct {
        std::string_view extension;
        bool keepsTimes, keepsCalibration, keepsStart, keepsTitle;
    } formats[] = {
        {".dat", false, false, false, false},
        {".csv", false, false, false, false},
        {".spe", true, true, true, true},
        {".n42", true, true, true, true},
    };
    ASSERT_EQ(std::size(formats), SpectrumFormats().size());
    TempFolder folder;
    const SpectrumRecord record = SampleRecord();
    for (const auto& f : formats) {
        SCOPED_TRACE(std::string(f.extension));
        const std::string path = folder.File("spectrum" + std::string(f.extension));
        std::string cause;
        ASSERT_TRUE(WriteSpectrumRecord(path, record, &cause)) << cause;
        const auto back = ReadSpectrumRecord(path, &cause);
        ASSERT_TRUE(back.has_value()) << cause;
        EXPECT_EQ(back->counts, record.counts);
        EXPECT_EQ(back->liveTime, f.keepsTimes ? record.liveTime : std::nullopt);
        EXPECT_EQ(back->realTime, f.keepsTimes ? record.realTime : std::nullopt);
        ExpectSameCalibration(back->calibration, f.keepsCalibration ? record.calibration : std::vector<double>{});
        EXPECT_EQ(back->startTime, f.keepsStart ? record.startTime : std::nullopt);
        EXPECT_EQ(back->title, f.keepsTitle ? record.title : "");
    }
}

TEST(SpectrumFormats, ChosenByTheExtensionInAnyCase) {
    EXPECT_EQ(FormatForPath("/a/b.N42")->extension, ".n42");
    EXPECT_EQ(FormatForPath("b.Spe")->extension, ".spe");
    EXPECT_EQ(FormatForPath("/a.csv/b"), nullptr);
    EXPECT_EQ(FormatForPath(".csv"), nullptr);
    std::string cause;
    TempFolder folder;
    EXPECT_FALSE(WriteSpectrumRecord(folder.File("b.txt"), SampleRecord(), &cause));
    EXPECT_NE(cause.find(".n42"), std::string::npos);
    EXPECT_EQ(folder.EntryCount(), 0u);
}

TEST(SpectrumFormats, WrittenLayouts) {
    const SpectrumRecord record = SampleRecord();
    const std::string csv = FormatForPath("x.csv")->Text(record);
    EXPECT_TRUE(csv.starts_with("channel,counts\r\n0,-12\r\n1,2147483647\r\n2,15838\r\n"));
    EXPECT_TRUE(csv.ends_with("\r\n1023,-2147483648\r\n"));

    const std::string spe = SpeText(record);
    EXPECT_TRUE(spe.starts_with("$SPEC_ID:\r\nCs-137 & Am-241 <shelf 2>\r\n$DATE_MEA:\r\n"));
    EXPECT_NE(spe.find("\r\n$MEAS_TIM:\r\n598.25 600.5\r\n$DATA:\r\n0 1023\r\n-12\r\n2147483647\r\n"), std::string::npos);
    EXPECT_NE(spe.find("\r\n$MCA_CAL:\r\n2\r\n"), std::string::npos);
    EXPECT_TRUE(spe.ends_with(" keV\r\n"));

    const std::string n42 = N42Text(record);
    EXPECT_NE(n42.find("<RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\">"), std::string::npos);
    EXPECT_NE(n42.find("<StartDateTime>2026-01-01T12:00:00Z</StartDateTime>"), std::string::npos);
    EXPECT_NE(n42.find("<RealTimeDuration>PT600.5S</RealTimeDuration>"), std::string::npos);
    EXPECT_NE(n42.find("<LiveTimeDuration>PT598.25S</LiveTimeDuration>"), std::string::npos);
    EXPECT_NE(n42.find("energyCalibrationReference=\"EnergyCalibration-1\""), std::string::npos);
    EXPECT_NE(n42.find("<Remark>Cs-137 &amp; Am-241 &lt;shelf 2&gt;</Remark>"), std::string::npos);
    EXPECT_NE(n42.find("<ChannelData compressionCode=\"None\">-12 2147483647 "), std::string::npos);
}

TEST(LowerEdgeCalibration, ShiftsTheProgramsLineByHalfAChannel) {
    // The program's line E = 0.5 x puts 50 keV at channel 100's counts; its lower edge is at 49.75 keV.
    const auto c = LowerEdgeCalibration(100, 50, 600, 300);
    ASSERT_TRUE(c.has_value());
    EXPECT_DOUBLE_EQ((*c)[0], -0.25);
    EXPECT_DOUBLE_EQ((*c)[1], 0.5);
    EXPECT_DOUBLE_EQ((*c)[0] + (*c)[1] * 100, 49.75);
    EXPECT_FALSE(LowerEdgeCalibration(100, 50, 100, 300).has_value());
    EXPECT_FALSE(LowerEdgeCalibration(100, NAN, 600, 300).has_value());
}

TEST(SpectrumFormats, ForeignFilesAreReadLeniently) {
    const auto n42 = ParseN42(
        "<n42:RadInstrumentData xmlns:n42=\"http://physics.nist.gov/N42/2011/N42\"><n42:RadMeasurement>"
        "<n42:StartDateTime>2026-01-01T13:00:00.25+01:00</n42:StartDateTime>"
        "<n42:RealTimeDuration>PT1H2M3.5S</n42:RealTimeDuration><n42:Spectrum>"
        "<n42:LiveTimeDuration>P1DT1S</n42:LiveTimeDuration>"
        "<n42:ChannelData compressionCode=\"CountedZeroes\">\n 5 0 3 7\n</n42:ChannelData>"
        "</n42:Spectrum></n42:RadMeasurement><n42:EnergyCalibration><n42:CoefficientValues>-1 0.5 0 0"
        "</n42:CoefficientValues></n42:EnergyCalibration></n42:RadInstrumentData>",
        nullptr);
    ASSERT_TRUE(n42.has_value());
    EXPECT_EQ(n42->counts[0], 5);
    EXPECT_EQ(n42->counts[3], 0);
    EXPECT_EQ(n42->counts[4], 7);
    EXPECT_EQ(n42->realTime, 3723.5);
    EXPECT_EQ(n42->liveTime, 86401.0);
    EXPECT_EQ(n42->startTime, 1767268800);
    EXPECT_EQ(n42->calibration, (std::vector<double>{-1, 0.5}));

    const auto spe = ParseSpe("$SPEC_ID:\nx\n$DATA:\n0 4\n1 2 3\n4\n5\n$MCA_CAL:\n3\n1 2 0.5 keV\n", nullptr);
    ASSERT_TRUE(spe.has_value());
    EXPECT_EQ(spe->counts[2], 3);
    EXPECT_EQ(spe->counts[4], 5);
    EXPECT_EQ(spe->calibration, (std::vector<double>{1, 2, 0.5}));
}

TEST(SpectrumFormats, MalformedFilesAreRefusedWithACause) {
    const struct {
        const char* extension;
        std::string text;
    } cases[] = {
        {".csv", "channel;counts\r\n0;1\r\n"},
        {".csv", "channel,counts\r\n1024,5\r\n"},
        {".csv", "channel,counts\r\n0,1.5\r\n"},
        {".csv", ""},
        {".spe", "$SPEC_ID:\r\nx\r\n"},
        {".spe", "$DATA:\r\n0 1\r\n1\r\n2\r\n3\r\n"},
        {".spe", "$DATA:\r\n0 2\r\n1\r\n"},
        {".spe", "$DATA:\r\n0 2047\r\n"},
        {".spe", "$DATA:\r\n0 0\r\n1\r\n$MEAS_TIM:\r\nsoon\r\n"},
        {".n42", "<RadInstrumentData/>"},
        {".n42", "<ChannelData>1 2 x</ChannelData>"},
        {".n42", "<ChannelData compressionCode=\"CountedZeroes\">0 1025</ChannelData>"},
        {".n42", "<ChannelData>" + Repeated("1 ", 1025) + "</ChannelData>"},
        {".n42", "<ChannelData>1</ChannelData><LiveTimeDuration>600</LiveTimeDuration>"},
    };
    for (const auto& c : cases) {
        std::string cause;
        EXPECT_FALSE(FormatForPath(std::string("x") + c.extension)->Parse(c.text, &cause).has_value()) << c.text;
        EXPECT_FALSE(cause.empty()) << c.text;
    }
}
