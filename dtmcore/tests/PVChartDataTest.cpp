// The PV chart store of a control over the device model's online data set: the samples taken from
// command 9 replies with the time each was taken, the chart parameters as PvChartParameters XML,
// and the CSV export with its header, its separators, quoted fields and a file that is replaced
// only when it was written completely.
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmcore/DtmSpecific/pvchart/PVChartDataPreparator.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"
#include "dtmframework/foundation/BinaryData.h"
#include "platform/win32/LocalTime.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using core_test::CoreFixture;

// Feeds hand-built replies to the chart store and checks the samples it keeps, the XML it makes of
// the current values and the CSV file it exports. Take sets the clock, has Reply build the bytes
// and hands them to the store, which fills the online data set and adds a sample with that time.
// The fixture provides the labels and unit texts and replaces the local time source until it is
// destroyed. FullDiskStore swaps the output stream for one that fails, so the export's handling of
// errors can be run without filling a disk.
constexpr LONG kPressureUnits = 120;
constexpr LONG kLevelUnits = 141;
constexpr LONG kVolumeUnits = 162;
constexpr LONG kTemperatureUnits = 107;
// The value of this parameter tells which of the chart's values carries the primary variable's
// appendix.
constexpr LONG kPrimaryVariableCode = 539;

// A stream whose every write fails, as on a full disk.
class FullDisk : public std::streambuf {
protected:
    // Both ways into the buffer have to refuse: single characters through overflow with eof,
    // blocks through xsputn with a count of 0. The stream then goes into a failed state, which is
    // how the export can notice.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Replaces the opening of the stream alone; the remaining steps of the export are those of the
// real store.
class FullDiskStore : public CPVChartDataPreparator {
public:
    using CPVChartDataPreparator::CPVChartDataPreparator;

protected:
    std::unique_ptr<std::ostream> OpenExportStream(const std::filesystem::path&) override
    {
        // The stream points to the buffer without owning it, so it must not outlive this store.
        return std::make_unique<std::ostream>(&m_full);
    }

private:
    FullDisk m_full;
};

class PVChartData : public CoreFixture {
protected:
    PVChartData()
    {
        // The label of the temperature unit holds quotes on purpose, so the header line has a
        // field that must be quoted.
        const wchar_t* const texts[][2] = {
            {L"PcTimeLabel_Csv_Export", L"PC time"},
            {L"loopCurrent_Csv_Export_Label", L"Loop current"},
            {L"pressureValue_Csv_Export_Label", L"Pressure"},
            {L"pressureUnits_Csv_Export_Label", L"Pressure unit"},
            {L"levelValue_Csv_Export_Label", L"Level"},
            {L"levelUnits_Csv_Export_Label", L"Level unit"},
            {L"volumeValue_Csv_Export_Label", L"Volume"},
            {L"volumeUnits_Csv_Export_Label", L"Volume unit"},
            {L"temperatureValue_Csv_Export_Label", L"Temperature"},
            {L"temperatureUnits_Csv_Export_Label", L"Temperature \"T\" unit"},
            {L"PV_CHART_APPENDIX", L"(PV)"},
            {L"ERROR_PV_CHART_EXPORT", L"No export: %s."},
            {L"ERROR_OPENING_FILE", L"the file cannot be opened"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        // The unit texts of the codes the replies carry; the temperature's holds a separator.
        UnitText(kPressureUnits, 7, L"bar");
        UnitText(kLevelUnits, 45, L"m");
        UnitText(kVolumeUnits, 43, L"m3");
        UnitText(kTemperatureUnits, 32, L"degC; sensor");
        // The lambda reads m_now of this fixture at each call, so changing m_now moves the clock.
        // The earlier source is kept for the destructor.
        m_previousTime = platform::SetLocalTimeSourceForTesting([this] { return m_now; });
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process share the name, which is why the destructor removes the folder.
        m_folder = std::filesystem::temp_directory_path() / ("zelk-pvchart-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    ~PVChartData() override
    {
        // Must be undone here, as the lambda would otherwise refer to a fixture that is gone.
        platform::SetLocalTimeSourceForTesting(m_previousTime);
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    IVirtualMemory& Online() { return *m_core.Model().GetParameters()->GetDataSet(2); }
    // The description belongs to the value the parameter holds at the moment, so the code is set
    // for a moment to get the key of its text. Afterwards the earlier value is put back, and the
    // data set looks untouched to the tests.
    void UnitText(LONG id, BYTE code, const wchar_t* text)
    {
        auto* unit = dynamic_cast<CEnumParameter*>(Online().GetPrimitiveParameter(id));
        // A failed ASSERT leaves this function only; the constructor that called it goes on.
        ASSERT_NE(unit, nullptr) << id;
        const BYTE previous = unit->GetValueWrapper()->GetUInt8();
        unit->GetValueWrapper()->SetUInt8(code);
        GetLanguageSupport().AddText(unit->GetValueDescription(), _bstr_t(text));
        unit->GetValueWrapper()->SetUInt8(previous);
    }
    void At(WORD second)
    {
        // SYSTEMTIME has the day of the week between month and day: 2 is Tuesday and 5 the day, so
        // the time is 5 March 2024, 7:04.
        m_now.time = SYSTEMTIME{2024, 3, 2, 5, 7, 4, second, 0};
        m_now.utcOffsetMinutes = 60;
    }
    // A command 9 reply of five slots (pressure, level, volume, temperature, loop current) cut to
    // the length.
    static void Reply(std::size_t length, CBinaryData& reply)
    {
        // One leading byte and five slots of eight bytes make 41 bytes for a full reply. In each
        // slot the third byte is the unit code, such as 2D for 45, and the next four are a float
        // with its high byte first: 3FC00000 is 1.5 and 41AC0000 is 21.5.
        std::wstring hex = L"00";
        const wchar_t* const slots[5] = {L"01"
                                         L"40"
                                         L"07"
                                         L"3FC00000"
                                         L"C0",
                                         L"02"
                                         L"41"
                                         L"2D"
                                         L"40100000"
                                         L"C0",
                                         L"03"
                                         L"45"
                                         L"2B"
                                         L"40400000"
                                         L"C0",
                                         L"00"
                                         L"42"
                                         L"20"
                                         L"41AC0000"
                                         L"C0",
                                         L"F5"
                                         L"00"
                                         L"27"
                                         L"41400000"
                                         L"C0"};
        for (const wchar_t* slot : slots)
            hex += slot;
        reply.SetSwapBytes(1);
        // Two hex digits make a byte, hence twice the length. 10 bytes end one byte into the
        // second slot, 38 bytes in the middle of the last slot's value.
        reply.SetFromHexString(_bstr_t(hex.substr(0, 2 * length).c_str()), false);
    }
    void Take(CPVChartDataPreparator& store, std::size_t length, WORD second)
    {
        // The clock is set before the reply is handed over, because the sample gets the time of
        // that call.
        At(second);
        CBinaryData reply;
        Reply(length, reply);
        store.SetParametersFromByteArray(reply, std::make_unique<PVChartSample>());
    }
    // A file that cannot be opened gives an empty text, so a missing export shows up as a
    // difference in content. Binary mode leaves the line ends as they were written.
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    std::vector<std::wstring> Dialogs() const { return m_log.With(L"dialog "); }

    platform::LocalTime m_now{};
    platform::LocalTimeSource m_previousTime;
    std::filesystem::path m_folder;
    // Holds pointers to the model and the core of the base fixture, which is constructed before
    // this member and destroyed after it.
    CPVChartDataPreparator m_store{&m_core.Model(), &m_core};
};

TEST_F(PVChartData, TheParametersNameTheLevelAsPrimaryVariable)
{
    // The XML takes its labels from other text keys than the CSV header, so the texts of the
    // fixture do not serve here.
    const wchar_t* const labels[][2] = {{L"loop_current", L"Loop current"},
                                        {L"pressure_value", L"Pressure"},
                                        {L"level_value", L"Level"},
                                        {L"volume_value", L"Volume"},
                                        {L"sensor_temperature", L"Temperature"},
                                        {L"mA", L"mA"},
                                        {L"liter", L"l"}};
    for (const auto& label : labels)
        GetLanguageSupport().AddText(_bstr_t(label[0]), _bstr_t(label[1]));
    // The store is shown the codes alone, 0 and 4 among them, which the device never reports: the
    // rules of the primary variable stay out.
    Online().GetPrimitiveParameter(kPrimaryVariableCode)->SetUpdatersEnabled(false);
    // Code 2 makes the level the primary variable, so its label is expected as Level (PV).
    Online().GetPrimitiveParameter(kPrimaryVariableCode)->GetValueWrapper()->SetUInt8(2);
    Take(m_store, 41, 9);
    // The loop current comes first although it is the last slot of the reply. The semicolon in the
    // temperature's unit needs no quoting here, unlike in the CSV export.
    const std::wstring golden =
        L"<PvChartParameters>"
        L"<Parameter parameterId=\"531\" name=\"loopCurrent\" label=\"Loop current\" value=\"12.000\" unit=\"mA\"/>"
        L"<Parameter parameterId=\"119\" name=\"pressureValue\" label=\"Pressure\" value=\"1.50\" unit=\"bar\"/>"
        L"<Parameter parameterId=\"140\" name=\"levelValue\" label=\"Level (PV)\" value=\"2.25\" unit=\"m\"/>"
        L"<Parameter parameterId=\"161\" name=\"volumeValue\" label=\"Volume\" value=\"3.00\" unit=\"m3\"/>"
        L"<Parameter parameterId=\"106\" name=\"temperatureValue\" label=\"Temperature\" value=\"21.5\" "
        L"unit=\"degC; sensor\"/>"
        L"</PvChartParameters>";
    EXPECT_EQ(m_store.GetParametersXml().wstr(), golden);

    // Codes 0 and 4 name no chart parameter the primary variable.
    for (BYTE code : {0, 4}) {
        Online().GetPrimitiveParameter(kPrimaryVariableCode)->GetValueWrapper()->SetUInt8(code);
        EXPECT_EQ(m_store.GetParametersXml().wstr().find(L"(PV)"), std::wstring::npos) << code;
    }
}

TEST_F(PVChartData, TheExportWritesEachSampleWithItsTime)
{
    // One full reply is followed by two that are cut short. The short ones still add a sample,
    // which has a time but no values, even the one of 38 bytes that holds four complete slots.
    Take(m_store, 41, 9);
    Take(m_store, 10, 10);
    Take(m_store, 38, 11);
    ASSERT_EQ(m_store.GetSampleCount(), 3u);
    EXPECT_EQ(
        std::stod(
            m_core.Model().GetParameters()->GetDataSet(2)->GetPrimitiveParameter(119)->GetEngineeringValue().wstr()),
        1.5)
        << "the full reply's values stay in the data set";
    // Moves the clock on before the export: the rows must show the seconds 9, 10 and 11 at which
    // the replies came, not 59.
    At(59);
    const std::filesystem::path path = m_folder / "chart.csv";
    ASSERT_TRUE(m_store.WritePVChartDataToFile(_bstr_t(path.wstring().c_str())));
    // The blanks before Volume, 1.50 and bar are part of the format and remain in the rows without
    // values. Every line has ten fields and thus nine separators, apart from the semicolon inside
    // the quoted unit.
    const std::string golden = "PC time;Loop current;Pressure;Pressure unit;Level;Level unit; Volume;Volume unit;"
                               "Temperature;\"Temperature \"\"T\"\" unit\"\r\n"
                               "2024-3-5 7:4:9;12.000; 1.50; bar;2.25;m;3.00;m3;21.5;\"degC; sensor\"\r\n"
                               "2024-3-5 7:4:10;; ; ;;;;;;\r\n"
                               "2024-3-5 7:4:11;; ; ;;;;;;\r\n";
    EXPECT_EQ(Read(path), golden);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "chart.csv.partial"));
    EXPECT_TRUE(Dialogs().empty());
    const auto errors = m_logger.Records();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const Testing::LogRecord& record) {
                                return record.location.find(L"SetParametersFromByteArray") != std::wstring::npos;
                            }),
              2)
        << "one record for each short reply";
}

TEST_F(PVChartData, AnEmptyStoreWritesTheHeaderOnly)
{
    const std::filesystem::path path = m_folder / "empty.csv";
    ASSERT_TRUE(m_store.WritePVChartDataToFile(_bstr_t(path.wstring().c_str())));
    // The first line end stands at the very end of the text, so there is exactly one line and it
    // is terminated. An empty file fails as well: find gives npos, while 0 - 2 wraps to a
    // different number.
    EXPECT_EQ(Read(path).find("\r\n"), Read(path).size() - 2);
    m_store.ClearSamples();
    EXPECT_EQ(m_store.GetSampleCount(), 0u);
}

TEST_F(PVChartData, AnUnwritablePathShowsTheMessageAndLeavesNoFile)
{
    Take(m_store, 41, 9);
    // The folder in between does not exist, and the export is expected to fail rather than create
    // it.
    const std::filesystem::path path = m_folder / "missing" / "chart.csv";
    EXPECT_FALSE(m_store.WritePVChartDataToFile(_bstr_t(path.wstring().c_str())));
    const auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    // The reason text takes the place of the %s in the message.
    EXPECT_NE(dialogs[0].find(L"No export: the file cannot be opened."), std::wstring::npos) << dialogs[0];
    EXPECT_NE(dialogs[0].find(L"ZELK PELTO DTM"), std::wstring::npos);
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

TEST_F(PVChartData, FilesThatHoldTheNamesOfTheFileBesideTheTargetStayAsTheyAre)
{
    Take(m_store, 41, 9);
    const std::filesystem::path path = m_folder / "chart.csv";
    const std::filesystem::path first = m_folder / "chart.csv.partial";
    const std::filesystem::path second = m_folder / "chart.csv.partial1";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the export starts.
    std::ofstream(first, std::ios::binary) << "a file of the user\r\n";
    std::ofstream(second, std::ios::binary) << "another file\r\n";
    // With the plain name and the one ending in 1 taken, the next free name ends in 2. The export
    // has to write there and leave the two existing files alone.
    ASSERT_TRUE(m_store.WritePVChartDataToFile(_bstr_t(path.wstring().c_str())));
    EXPECT_EQ(Read(path).rfind("PC time;", 0), 0u) << Read(path);
    EXPECT_EQ(Read(first), "a file of the user\r\n");
    EXPECT_EQ(Read(second), "another file\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "chart.csv.partial2")) << "the file beside it became the target";

    // A failed write removes only the file it made.
    FullDiskStore store(&m_core.Model(), &m_core);
    Take(store, 41, 9);
    EXPECT_FALSE(store.WritePVChartDataToFile(_bstr_t(path.wstring().c_str())));
    EXPECT_EQ(Read(first), "a file of the user\r\n");
    EXPECT_EQ(Read(second), "another file\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "chart.csv.partial2"));
}

TEST_F(PVChartData, AFailedWriteKeepsTheFileThatWasThere)
{
    const std::filesystem::path path = m_folder / "kept.csv";
    std::ofstream(path, std::ios::binary) << "earlier export\r\n";
    FullDiskStore store(&m_core.Model(), &m_core);
    Take(store, 41, 9);
    // The failure comes before the target is replaced, so the earlier export has to remain byte
    // for byte.
    EXPECT_FALSE(store.WritePVChartDataToFile(_bstr_t(path.wstring().c_str())));
    EXPECT_EQ(Read(path), "earlier export\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "kept.csv.partial"));
    const auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find(L"No export: "), std::wstring::npos) << dialogs[0];
}

TEST_F(PVChartData, TheOldestSamplesMakeWayBeyondTheLimit)
{
    m_store.SetMaxSamples(2);
    // Four samples meet a limit of two: the seconds 1 and 2 are dropped, 3 and 4 remain, and index
    // 0 is the oldest one left.
    for (WORD second = 1; second <= 4; ++second)
        Take(m_store, 41, second);
    ASSERT_EQ(m_store.GetSampleCount(), 2u);
    EXPECT_EQ(m_store.GetSample(0)->pcTime.wstr(), L"2024-3-5 7:4:3");
    EXPECT_EQ(m_store.GetSample(1)->pcTime.wstr(), L"2024-3-5 7:4:4");
    // A lower limit takes effect at once, without waiting for the next sample, and again drops the
    // oldest.
    m_store.SetMaxSamples(1);
    ASSERT_EQ(m_store.GetSampleCount(), 1u);
    EXPECT_EQ(m_store.GetSample(0)->pcTime.wstr(), L"2024-3-5 7:4:4");
}

TEST_F(PVChartData, FieldsAreQuotedOnlyWhenTheyHoldASeparatorAQuoteOrALineBreak)
{
    // Quoting puts the field in quotes and doubles those inside it, so 5" becomes "5""". A blank
    // does not call for quotes, whereas a line feed alone does.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L""},           {L"12.5", L"12.5"},     {L"a b", L"a b"},
        {L"a;b", L"\"a;b\""}, {L"5\"", L"\"5\"\"\""}, {L"two\r\nlines", L"\"two\r\nlines\""},
        {L"\n", L"\"\n\""},
    };
    for (const auto& [field, csv] : cases)
        EXPECT_EQ(CPVChartDataPreparator::CsvField(_bstr_t(field)).wstr(), csv) << field;
}

} // namespace
