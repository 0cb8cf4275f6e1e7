// The PV chart data of one control (the online or the observe control): each HART command 9 reply
// that the online view fetches for the control gives one sample of five process values, which are
// written into the online data set and kept with the time they were taken. The store describes the
// five chart parameters as PvChartParameters XML and writes the kept samples as a CSV file.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <ostream>

class CBinaryData;
class CXmlBuilder;
class IContainerServices;
class IDeviceModel;
class IVirtualMemory;

// One chart sample: the time it was taken and nine texts, each empty until set.
struct PVChartSample {
    _bstr_t pcTime{L""};
    _bstr_t loopCurrent{L""};
    _bstr_t pressureValue{L""};
    _bstr_t pressureUnits{L""};
    _bstr_t levelValue{L""};
    _bstr_t levelUnits{L""};
    _bstr_t volumeValue{L""};
    _bstr_t volumeUnits{L""};
    _bstr_t temperatureValue{L""};
    _bstr_t temperatureUnits{L""};
};

// The samples are touched by the DTM core's worker only, one request at a time; the parameter XML
// is also built on a control's thread, from the online data set alone. No lock of its own.
class CPVChartDataPreparator {
public:
    // The samples a store keeps unless the settings say otherwise; the oldest goes first.
    static constexpr std::size_t kDefaultMaxSamples = 10000;

    // Both borrowed; either may be null (no parameters, no messages).
    CPVChartDataPreparator(IDeviceModel* deviceModel, IContainerServices* containerServices);
    CPVChartDataPreparator(const CPVChartDataPreparator&) = delete;
    CPVChartDataPreparator& operator=(const CPVChartDataPreparator&) = delete;
    virtual ~CPVChartDataPreparator();

    // The device model goes away before the store: null from then on.
    void SetDeviceModel(IDeviceModel* deviceModel) { m_pDeviceModel = deviceModel; }
    // At least 1; the oldest samples beyond the new limit are dropped.
    void SetMaxSamples(std::size_t maxSamples);
    std::size_t GetMaxSamples() const { return m_maxSamples; }

    void ClearSamples();
    std::size_t GetSampleCount() const { return m_samples.size(); }
    // The sample at the index, oldest first; null outside the samples.
    const PVChartSample* GetSample(std::size_t index) const;

    // Whether primary_variable_code of the online data set makes the parameter the primary variable
    // (1 pressure, 2 level, 3 volume).
    bool IsPrimaryVariable(LONG parameterId);
    // One Parameter element of the parameter under the document's current element.
    void AddParameterElement(CXmlBuilder& document, LONG parameterId);
    // The PvChartParameters document; the empty text when it cannot be built.
    _bstr_t GetParametersXml();
    // Takes the sample: its time now, the values of the reply (the data bytes of command 9
    // transaction 1, big-endian floats: the swap flag on) written into the online data set and
    // into its texts. A reply of fewer than 40 bytes is refused before anything is read: logged,
    // and the sample is kept with its time and empty texts.
    void SetParametersFromByteArray(const CBinaryData& reply, std::unique_ptr<PVChartSample> sample);
    // Writes the samples as a CSV file at the path (in UTF-8, lines ending in CR LF): into a file
    // beside it, which replaces the path only when it was written completely. False after a
    // failure, which the user is shown; the file at the path is then as it was.
    bool WritePVChartDataToFile(const _bstr_t& path);

    // The local time as "2024-3-5 7:4:9".
    static _bstr_t GetPcTimeText();
    // The CSV form of a field: as it is, or in quotes (quotes doubled) when it holds a ";", a
    // quote or a line break.
    static _bstr_t CsvField(const _bstr_t& text);

protected:
    // The stream into which the export writes the file beside the target (a file of a free name that
    // the export made); null when it cannot be opened.
    virtual std::unique_ptr<std::ostream> OpenExportStream(const std::filesystem::path& path);

private:
    IVirtualMemory* OnlineDataSet() const;
    void WriteSamples(std::ostream& stream);
    void ShowExportMessage(const _bstr_t& text);

    IDeviceModel* m_pDeviceModel;
    std::deque<std::unique_ptr<PVChartSample>> m_samples;
    IContainerServices* m_pContainerServices;
    std::size_t m_maxSamples = kDefaultMaxSamples;
};
