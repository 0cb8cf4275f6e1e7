/*
 * Decodes command 9 replies into the online data set, keeps the resulting texts as samples, and
 * produces the parameter XML and the CSV export. A reply is decoded in full, written to the
 * parameters under the data set's lock and read back as text, then queued while the oldest samples
 * beyond the limit are dropped. The export reserves a temporary file, writes the samples into it
 * and renames it over the target. Lookups go through OnlineDataSet and Parameter, which throw when
 * something is missing; the public calls that build XML, take a sample or export turn such
 * failures into an empty text, an empty sample or false.
 */
#include "dtmcore/DtmSpecific/pvchart/PVChartDataPreparator.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/services/DeviceModel.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/BinaryData.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XmlBuilder.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LocalTime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

constexpr LONG kOnlineDataSet = 2;
using device_parameters::kLoopCurrent;
constexpr LONG kPressureValue = 119;
constexpr LONG kPressureUnits = 120;
constexpr LONG kLevelValue = 140;
constexpr LONG kLevelUnits = 141;
constexpr LONG kVolumeValue = 161;
using device_parameters::kVolumeUnits;
constexpr LONG kTemperatureValue = 106;
constexpr LONG kTemperatureUnits = 107;
using device_parameters::kPrimaryVariableCode;
// The reply of command 9 up to the loop current's value (slot 4 at byte 36).
constexpr ULONG kMinimumReplyLength = 40;
// The file at the path cannot be opened.
constexpr WORD kFileNotOpened = 586;
constexpr const wchar_t* kMessageTitle = L"ZELK PELTO DTM";

// Checks the parameter and its value wrapper together, so callers use the reference and
// GetValueWrapper() without null checks of their own. A missing one throws code 551.
CPrimitiveParameter& Parameter(IVirtualMemory& dataSet, LONG id)
{
    CPrimitiveParameter* parameter = dataSet.GetPrimitiveParameter(id);
    if (!parameter || !parameter->GetValueWrapper())
        throw CBaseException(FRAMEWORK_LOCATION(L"CPVChartDataPreparator::Parameter"), 551,
                             _bstr_t(L"The chart parameter is missing"));
    return *parameter;
}

// What the user reads for the current value of a unit parameter.
_bstr_t UnitDescription(IVirtualMemory& dataSet, LONG id)
{
    // An enumeration gives the description of its current value. A unit parameter of another type
    // falls back to its engineering value, so the caller gets a text either way.
    auto* unit = dynamic_cast<CEnumParameter*>(&Parameter(dataSet, id));
    return unit ? unit->GetValueDescriptionText() : Parameter(dataSet, id).GetEngineeringValue();
}

std::wstring Decimal(LONG value)
{
    return std::to_wstring(value);
}

} // namespace

CPVChartDataPreparator::CPVChartDataPreparator(IDeviceModel* deviceModel, IContainerServices* containerServices)
    : m_pDeviceModel(deviceModel), m_pContainerServices(containerServices)
{
}

CPVChartDataPreparator::~CPVChartDataPreparator()
{
    ClearSamples();
}

void CPVChartDataPreparator::SetMaxSamples(std::size_t maxSamples)
{
    // Zero is raised to 1 because the queue is trimmed right after a sample is added: with a limit
    // of 0 the new sample would be dropped at once. Lowering the limit from 5 to 3 with five
    // samples kept removes the two oldest.
    m_maxSamples = maxSamples == 0 ? 1 : maxSamples;
    while (m_samples.size() > m_maxSamples)
        m_samples.pop_front();
}

void CPVChartDataPreparator::ClearSamples()
{
    while (!m_samples.empty())
        m_samples.pop_back();
}

// The pointer stays valid until that sample is trimmed or cleared, since the queue holds samples
// by pointer. The index is less stable: each dropped oldest sample moves the others down by one.
const PVChartSample* CPVChartDataPreparator::GetSample(std::size_t index) const
{
    return index < m_samples.size() ? m_samples[index].get() : nullptr;
}

IVirtualMemory* CPVChartDataPreparator::OnlineDataSet() const
{
    // A missing device model and a model without parameters are treated alike, with code 528.
    // Callers therefore need no check for a model that has been set to null.
    IParameters* parameters = m_pDeviceModel ? m_pDeviceModel->GetParameters() : nullptr;
    if (!parameters)
        throw CBaseException(FRAMEWORK_LOCATION(L"CPVChartDataPreparator::OnlineDataSet"), 528,
                             _bstr_t(L"There is no device model"));
    return parameters->GetDataSet(kOnlineDataSet);
}

bool CPVChartDataPreparator::IsPrimaryVariable(LONG parameterId)
{
    IVirtualMemory* online = OnlineDataSet();
    // The code is read anew on each call, so the answer follows the online data set. With code 2,
    // level (140) gives true and pressure (119) false; loop current and temperature match no code.
    switch (Parameter(*online, kPrimaryVariableCode).GetValueWrapper()->GetUInt8()) {
    case 1:
        return parameterId == kPressureValue;
    case 2:
        return parameterId == kLevelValue;
    case 3:
        return parameterId == kVolumeValue;
    default:
        return false;
    }
}

void CPVChartDataPreparator::AddParameterElement(CXmlBuilder& document, LONG parameterId)
{
    IVirtualMemory* online = OnlineDataSet();
    // Looked up before the element is opened, so a missing parameter throws without leaving a
    // half-built element behind.
    CPrimitiveParameter& parameter = Parameter(*online, parameterId);
    document.AddElement(L"Parameter");
    document.SetAttribute(L"parameterId", _variant_t(Decimal(parameterId).c_str()));
    document.SetAttribute(L"name", _variant_t(parameter.GetName()));
    _bstr_t label = GetLanguageText(parameter.GetLabel());
    // The primary variable's label gets the translated appendix after a blank. The other labels
    // stay as translated.
    if (IsPrimaryVariable(parameterId))
        label = CStringUtilities::JoinWithSeparator(label, GetLanguageText(L"PV_CHART_APPENDIX"), L" ");
    document.SetAttribute(L"label", _variant_t(label));
    document.SetAttribute(L"value", _variant_t(parameter.GetEngineeringValue()));
    document.SetAttribute(L"unit", _variant_t(parameter.GetUnitText()));
    document.CloseElement();
}

_bstr_t CPVChartDataPreparator::GetParametersXml()
{
    try {
        CXmlBuilder document;
        document.AddElement(L"PvChartParameters");
        // The order of this list is the order of the elements. One parameter that cannot be read
        // abandons the whole document, so a caller gets all five elements or the empty text, never
        // a part.
        for (LONG id : {kLoopCurrent, kPressureValue, kLevelValue, kVolumeValue, kTemperatureValue})
            AddParameterElement(document, id);
        document.CloseElement();
        return document.GetXML();
    } catch (...) {
        return _bstr_t(L"");
    }
}

void CPVChartDataPreparator::SetParametersFromByteArray(const CBinaryData& reply, std::unique_ptr<PVChartSample> sample)
{
    if (!sample)
        sample = std::make_unique<PVChartSample>();
    // Set before the reply is looked at, so a refused reply still has its time.
    sample->pcTime = GetPcTimeText();
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPVChartDataPreparator::SetParametersFromByteArray");
    CBaseException error;
    try {
        // A shorter reply would give partial values: nothing is read from it.
        if (reply.GetSize() < kMinimumReplyLength)
            throw CBaseException(
                location, 513,
                _bstr_t((L"The reply of command 9 holds " + std::to_wstring(reply.GetSize()) + L" bytes, fewer than 40")
                            .c_str()));
        // Slot n has its unit at byte 3 + 8n and its value at 4 + 8n: level is slot 1, at 11 and
        // 12. The last float takes bytes 36 to 39, hence the minimum of 40. Everything is read
        // into locals before the data set is touched, so a failed read changes no parameter.
        const BYTE pressureUnit = reply.ReadByte(3);
        const float pressure = reply.ReadFloat(4);
        const BYTE levelUnit = reply.ReadByte(11);
        const float level = reply.ReadFloat(12);
        const BYTE volumeUnit = reply.ReadByte(19);
        const float volume = reply.ReadFloat(20);
        const BYTE temperatureUnit = reply.ReadByte(27);
        const float temperature = reply.ReadFloat(28);
        const float loopCurrent = reply.ReadFloat(36);

        IVirtualMemory* online = OnlineDataSet();
        // Held to the end of the try block, over both the writes and the reading back. Another
        // thread that takes this lock cannot slip in between, so the texts of one sample belong to
        // one reply. It is released before the error is logged.
        CAutoLock lock(online->GetLock());
        // The flag decides whether CommitValue follows the write. Pressure and level with their
        // units and the volume value are committed; the volume unit, temperature with its unit and
        // the loop current are only set.
        auto setFloat = [&](LONG id, float value, bool commit) {
            CValueWrapper* wrapper = Parameter(*online, id).GetValueWrapper();
            wrapper->SetFloat(value);
            if (commit)
                wrapper->CommitValue();
        };
        auto setUnit = [&](LONG id, BYTE value, bool commit) {
            CValueWrapper* wrapper = Parameter(*online, id).GetValueWrapper();
            wrapper->SetUInt8(value);
            if (commit)
                wrapper->CommitValue();
        };
        setFloat(kPressureValue, pressure, true);
        setUnit(kPressureUnits, pressureUnit, true);
        setFloat(kLevelValue, level, true);
        setUnit(kLevelUnits, levelUnit, true);
        setFloat(kVolumeValue, volume, true);
        setUnit(kVolumeUnits, volumeUnit, false);
        setFloat(kTemperatureValue, temperature, false);
        setUnit(kTemperatureUnits, temperatureUnit, false);
        setFloat(kLoopCurrent, loopCurrent, false);

        // Read back from the parameters instead of formatting the floats here, so the sample holds
        // the text each parameter gives for its value. This has to follow all the writes above.
        sample->pressureValue = Parameter(*online, kPressureValue).GetEngineeringValue();
        sample->levelValue = Parameter(*online, kLevelValue).GetEngineeringValue();
        sample->volumeValue = Parameter(*online, kVolumeValue).GetEngineeringValue();
        sample->temperatureValue = Parameter(*online, kTemperatureValue).GetEngineeringValue();
        sample->loopCurrent = Parameter(*online, kLoopCurrent).GetEngineeringValue();
        sample->pressureUnits = UnitDescription(*online, kPressureUnits);
        sample->levelUnits = UnitDescription(*online, kLevelUnits);
        sample->volumeUnits = UnitDescription(*online, kVolumeUnits);
        sample->temperatureUnits = UnitDescription(*online, kTemperatureUnits);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CPVChartDataPreparator::SetParametersFromByteArray", error)
    if (error.IsSet()) {
        LogException(error, _bstr_t(L""));
        // A sample whose texts were filled only in part shows none of them.
        const _bstr_t taken = sample->pcTime;
        *sample = PVChartSample();
        // The reset above cleared the time as well, so it is put back from the copy.
        sample->pcTime = taken;
    }
    // Added after a failure too, so each call leaves one sample and a refused reply shows as a row
    // with only a time. Trimming comes after adding: at the default limit, the 10001st sample
    // pushes out the first.
    m_samples.push_back(std::move(sample));
    while (m_samples.size() > m_maxSamples)
        m_samples.pop_front();
}

_bstr_t CPVChartDataPreparator::GetPcTimeText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[64];
    // Fields are not padded with zeros, so these texts do not sort by time. Six fields of at most
    // five digits and five separators take 35 characters, well within the 64.
    std::swprintf(text, 64, L"%d-%d-%d %d:%d:%d", static_cast<int>(now.wYear), static_cast<int>(now.wMonth),
                  static_cast<int>(now.wDay), static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                  static_cast<int>(now.wSecond));
    return _bstr_t(text);
}

_bstr_t CPVChartDataPreparator::CsvField(const _bstr_t& text)
{
    const std::wstring value = text.wstr();
    // Only these four characters call for quotes; a comma or a blank does not, as the columns are
    // separated by semicolons.
    if (value.find_first_of(L";\"\r\n") == std::wstring::npos)
        return text;
    std::wstring quoted = L"\"";
    for (wchar_t character : value) {
        // A quote inside the text is written twice, once here and once as the character itself: 5"
        // becomes "5""" with the outer quotes.
        if (character == L'"')
            quoted += L'"';
        quoted += character;
    }
    quoted += L'"';
    return _bstr_t(quoted.c_str());
}

std::unique_ptr<std::ostream> CPVChartDataPreparator::OpenExportStream(const std::filesystem::path& path)
{
    // Binary mode keeps the CR LF written by WriteSamples from being translated. The path is the
    // file already reserved by the export, so truncating it loses nothing.
    auto stream = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!stream->is_open())
        return nullptr;
    return stream;
}

void CPVChartDataPreparator::WriteSamples(std::ostream& stream)
{
    // Converts to UTF-8 on the way out. No byte order mark is written before the first label.
    auto write = [&stream](const _bstr_t& text) { stream << text.utf8(); };
    // The labels stand in the order in which the rows below write their fields. A column added or
    // moved here needs the same change there.
    const wchar_t* const labels[] = {
        L"PcTimeLabel_Csv_Export",           L"loopCurrent_Csv_Export_Label", L"pressureValue_Csv_Export_Label",
        L"pressureUnits_Csv_Export_Label",   L"levelValue_Csv_Export_Label",  L"levelUnits_Csv_Export_Label",
        L"volumeValue_Csv_Export_Label",     L"volumeUnits_Csv_Export_Label", L"temperatureValue_Csv_Export_Label",
        L"temperatureUnits_Csv_Export_Label"};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        // The separator before the volume value has a blank after its semicolon; the others in the
        // heading have none. In the rows the blank comes before the pressure value and the
        // pressure unit instead.
        if (i == 6)
            write(L"; ");
        else if (i != 0)
            write(L";");
        write(CsvField(GetLanguageText(labels[i])));
    }
    write(L"\r\n");
    // Empty texts still get their separators, so each row has ten columns. A sample with only a
    // time gives "2024-3-5 7:4:9;; ; ;;;;;;".
    for (const std::unique_ptr<PVChartSample>& sample : m_samples) {
        write(CsvField(sample->pcTime));
        write(L";");
        write(CsvField(sample->loopCurrent));
        write(L"; ");
        write(CsvField(sample->pressureValue));
        write(L"; ");
        write(CsvField(sample->pressureUnits));
        for (const _bstr_t* field : {&sample->levelValue, &sample->levelUnits, &sample->volumeValue,
                                     &sample->volumeUnits, &sample->temperatureValue, &sample->temperatureUnits}) {
            write(L";");
            write(CsvField(*field));
        }
        write(L"\r\n");
    }
}

namespace {

// Makes an empty file beside the target under the first free name of target + ".partial", then a
// number; a file that holds one of those names, whoever made it, stays as it is. Empty when none
// can be made.
std::filesystem::path ReservePartialFile(const std::filesystem::path& target)
{
    constexpr int kNames = 100;
    // For data.csv the names tried are data.csv.partial, data.csv.partial1 and so on up to
    // data.csv.partial99.
    for (int n = 0; n < kNames; ++n) {
        std::filesystem::path partial = target;
        partial += ".partial";
        if (n != 0)
            partial += std::to_string(n);
        // O_EXCL makes the check and the creation one step: the call fails if the name exists, so
        // no other file is opened or overwritten, even when two exports run together.
        const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return partial;
        }
        // Only a taken name is worth another try. An error such as a missing directory would come
        // back for each name, so the search ends.
        if (errno != EEXIST)
            break;
    }
    return std::filesystem::path();
}

} // namespace

bool CPVChartDataPreparator::WritePVChartDataToFile(const _bstr_t& path)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CPVChartDataPreparator::WritePVChartDataToFile");
    // Declared outside the try block so that the handler can remove the file. It stays empty until
    // a name is reserved, which tells the handler whether there is a file to remove.
    std::filesystem::path partial;
    try {
        const std::filesystem::path target(platform::ToSystemPath(path.wstr()));
        // True for a path that ends in a separator, which names a directory and leaves nothing to
        // rename onto.
        if (target.filename().empty())
            throw CBaseException(location, kFileNotOpened, _bstr_t(L"The path names no file"));
        partial = ReservePartialFile(target);
        if (partial.empty())
            throw CBaseException(location, kFileNotOpened, path);
        {
            std::unique_ptr<std::ostream> stream = OpenExportStream(partial);
            if (!stream || !*stream)
                throw CBaseException(location, kFileNotOpened, path);
            WriteSamples(*stream);
            stream->flush();
            // Closing writes out what is still buffered and records a failure in the stream's
            // state, so the check comes after it. A stream of another type, which an override may
            // return, is only flushed.
            if (auto* file = dynamic_cast<std::ofstream*>(stream.get()))
                file->close();
            if (!*stream)
                throw std::runtime_error("The file could not be written completely");
        }
        std::error_code renamed;
        // The temporary file lies in the target's directory, so this is a rename within one
        // directory that replaces an existing target in one step. It runs after the stream's scope
        // has ended, when the content is complete.
        std::filesystem::rename(partial, target, renamed);
        if (renamed)
            throw CBaseException(location, kFileNotOpened, path);
        return true;
    } catch (...) {
        if (!partial.empty()) {
            // A failed removal is ignored, so the message shown is about the export's own error.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
        }
        _bstr_t message(L"");
        try {
            // Throws the current exception again so that its type picks the message. A standard
            // exception shows its own text, a CBaseException with the file code shows the
            // translated opening error, and one with another code leaves the message empty, which
            // means no dialog.
            throw;
        } catch (const std::exception& failure) {
            message = FillPlaceholders(GetLanguageText(L"ERROR_PV_CHART_EXPORT"), {_bstr_t(failure.what())});
        } catch (const CBaseException& failure) {
            if (failure.GetErrorCode() == kFileNotOpened)
                message = FillPlaceholders(GetLanguageText(L"ERROR_PV_CHART_EXPORT"),
                                           {GetLanguageText(L"ERROR_OPENING_FILE")});
        } catch (...) {
            message = GetLanguageText(L"UNKNOWN_EXCEPTION");
        }
        if (message.length() != 0)
            ShowExportMessage(message);
        return false;
    }
}

// Called while the export handles its own failure, so an exception from the dialog is logged here
// and the export still returns false.
void CPVChartDataPreparator::ShowExportMessage(const _bstr_t& text)
{
    try {
        CUserDialog dialog(m_pContainerServices);
        dialog.ShowDialog(CUserDialog::MessageInformation, _bstr_t(kMessageTitle), text);
    }
    FRAMEWORK_CATCH_LOG(L"CPVChartDataPreparator::ShowExportMessage")
}
