/*
 * Takes a HART DTM through a whole session against a simulated transmitter and prints what it
 * answers. Run creates the DTM, connects it, uploads the device's configuration, optionally writes
 * pictures and shows a live control, prints the parameters and values, then saves and releases the
 * instance. A second DTM is loaded from the saved bytes without communication and has to show the
 * same data. The steps share one CTestFrame, whose recorder gathers the events that later steps
 * wait for and count, so their order matters. A failed step throws, and RunMainJob turns that into
 * an error line and exit code 1.
 */
#include "tools/testframe/MainJob.h"

#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "platform/com/Activation.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "platform/xml/XmlDom.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/FunctionDocuments.h"
#include "tools/testframe/LibraryUnload.h"
#include "tools/testframe/LiveControlWindow.h"
#include "tools/testframe/TestFrame.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testframe {

namespace {

constexpr const wchar_t* kProgId = L"ZELK_HART_PELTO.DTMCore";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";
constexpr unsigned kUploadTimeoutMs = 120000;
constexpr int kBarWidth = 40;

// The UI kinds with which the DTM's controls name a data set: the online parameterization (the
// values read from the device) and the offline parameterization (the configuration).
constexpr LONG kOfflineUIKind = 1;

// The parameters of this device that a commissioning engineer checks, by their ids in the
// device's parameter definitions.
using device_parameters::kLongTag;
using device_parameters::kTag;
constexpr LONG kDescriptor = 511;
// The serial number that the controls' identification area shows; the device id of command 0 apart.
using device_parameters::kSerialNumber;
constexpr LONG kDeviceId = 497;
using device_parameters::kDeviceStatus;
using device_parameters::kLoopCurrent;
using device_parameters::kLowerRangeValue;
using device_parameters::kPrimaryVariableCode;
using device_parameters::kUpperRangeValue;
// The digital value of the device variable that the primary variable code selects (1 pressure,
// 2 level, 3 volume); its unit comes with it.
constexpr std::pair<LONG, LONG> kPrimaryVariables[] = {{1, 119}, {2, 140}, {3, 161}};

// A failed step: its name and why.
struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Plain text takes the path conversion too, so printed values, error reasons and the parameter
// file all share the encoding of the file names.
std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text);
}

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Throws when the call failed or answered false.
void Check(const char* step, HRESULT hr, VARIANT_BOOL result = VARIANT_TRUE)
{
    // The HRESULT is judged first, so a failed call that never set its flag is reported with its
    // code and not as a refusal. Calls without a flag leave result at its default and are judged
    // by the HRESULT alone.
    if (FAILED(hr))
        throw StepFailure(std::string(step) + " failed with " + Hex(hr));
    if (result != VARIANT_TRUE)
        throw StepFailure(std::string(step) + " was refused by the DTM");
}

// Runs a call that answers a flag and throws when it failed or answered false.
void CheckFlag(const char* step, const std::function<HRESULT(VARIANT_BOOL*)>& call)
{
    // Starts out false, so a call that succeeds without setting its flag counts as refused.
    VARIANT_BOOL result = VARIANT_FALSE;
    // The call stands in a statement of its own because the order in which arguments are evaluated
    // is not fixed: inside the Check call, result could be copied before it was set.
    const HRESULT hr = call(&result);
    Check(step, hr, result);
}

template <class I>
void CheckFlag(CTestFrame& frame, const char* step, const std::function<HRESULT(I*, VARIANT_BOOL*)>& call)
{
    CheckFlag(step, [&](VARIANT_BOOL* result) { return frame.CallDtm<I>([&](I* dtm) { return call(dtm, result); }); });
}

// The last byte gets the lowest eight bits, and bits beyond the width are dropped: 0x123456 at
// width 2 gives 34 56.
std::vector<BYTE> BigEndian(unsigned long value, std::size_t width)
{
    std::vector<BYTE> bytes(width);
    for (std::size_t i = 0; i < width; ++i)
        bytes[width - 1 - i] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
}

// The text of the first node the query selects; empty when none.
std::wstring Select(IXMLDOMDocument2* document, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> node;
    // No match, a failed query and an empty attribute all read as empty; Describe relies on this
    // to recognise the empty element by its missing tag.
    if (document->selectSingleNode(_bstr_t(query), &node) != S_OK || !node)
        return {};
    _bstr_t text;
    node->get_text(text.GetAddress());
    return text.length() ? text.wstr() : std::wstring();
}

// Also 0 when the query itself fails.
long Count(IXMLDOMDocument2* document, const wchar_t* query)
{
    CComPtr<IXMLDOMNodeList> nodes;
    LONG length = 0;
    if (SUCCEEDED(document->selectNodes(_bstr_t(query), &nodes)) && nodes)
        nodes->get_length(&length);
    return length;
}

// Throws with the system's reason when the file cannot be written.
void WriteFile(const std::filesystem::path& path, const std::string& bytes, const char* what)
{
    // Takes the error as a value, because errno may change between the failing call and the
    // message.
    const auto fail = [&](int error) {
        throw StepFailure(std::string("writing the ") + what + " to " + path.string() +
                          " failed: " + std::strerror(error));
    };
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        fail(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Kept before fclose, which may overwrite errno.
    const int writeError = errno;
    // fclose writes out what is still buffered, so a full disk may show only here. The file is
    // closed before either error is thrown.
    if (std::fclose(file) != 0)
        fail(errno);
    if (!written)
        fail(writeError);
}

// One parameter as the DTM's controls get it: its ControlData attributes.
struct Description {
    bool found = false;
    bool available = false;
    std::wstring value;
    std::wstring unit;

    // The value with its unit, or "not available".
    std::wstring Text() const
    {
        // A value that is present but marked unavailable is not printed, whatever its text.
        if (!found || !available)
            return L"not available";
        return unit.empty() ? value : value + L" " + unit;
    }
    // Compares the flags, the value and the unit, so two descriptions that both print as "not
    // available" can still differ.
    bool operator==(const Description& other) const = default;
};

// What the main job prints of the device, in print order.
using DeviceValues = std::vector<std::pair<std::string, Description>>;

// The attributes of a ControlData text; not found for the empty element.
Description Describe(const std::wstring& controlData)
{
    Description description;
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(controlData);
    if (!document)
        throw StepFailure("the DTM answered a parameter description that is not well-formed XML");
    // A parameter counts as found only when its element carries a tag that is not empty.
    description.found = !Select(document, L"/ControlData/@tag").empty();
    // Nothing but the exact text 1 counts as available; a missing attribute does not.
    description.available = Select(document, L"/ControlData/@available") == L"1";
    description.value = Select(document, L"/ControlData/@value");
    description.unit = Select(document, L"/ControlData/@unit");
    return description;
}

// One run of the main job. Run drives the other methods in a fixed order and hands them the frame,
// which lives only as long as Run does.
class Job {
public:
    Job(const MainJobOptions& options, std::FILE* out) : m_options(options), m_out(out) {}

    void Run();

private:
    InstallOptions Installation() const;
    void PrepareDevice(CTestFrame& frame);
    void Start(CTestFrame& frame, bool load);
    std::wstring Text(CTestFrame& frame, const char* step, const std::function<HRESULT(IUnknown*, BSTR*)>& call);
    std::wstring Parameters(CTestFrame& frame);
    void Print(const std::wstring& parameters);
    DeviceValues ReadDeviceValues(CTestFrame& frame);
    void Print(const DeviceValues& values);
    static std::wstring Comparable(const std::wstring& document);
    void Upload(CTestFrame& frame);
    void ShowLive(CTestFrame& frame);
    void Release(CTestFrame& frame, bool online);

    // Held by reference: the options have to outlive the Job. The output stream below is borrowed
    // too and is not closed here.
    const MainJobOptions& m_options;
    std::FILE* m_out;
    simhart::CPeltoDeviceImage m_image;
    // The DtmDeviceType element as XML, taken by Run from the DTM's information and passed to
    // IDtm::InitNew.
    std::wstring m_deviceType;
};

InstallOptions Job::Installation() const
{
    InstallOptions options = CFrameInstallation::InstallRule();
    // What the user exports from a control of --show lands in the user's own documents folder.
    options.userDocuments = true;
    // The keep flag is set only together with a folder the caller chose; otherwise the install
    // rule's own settings stand.
    if (!m_options.folder.empty()) {
        options.folder = m_options.folder;
        options.keep = true;
    }
    return options;
}

// Writes the identity from the options into the image and installs it on the simulated device.
// Manufacturer 0x1234 with device type 5 becomes 12 34 in both manufacturer fields and 34 05 in
// the expanded device type.
void Job::PrepareDevice(CTestFrame& frame)
{
    m_image.SetField("manufacturer_id", BigEndian(m_options.manufacturer, 2));
    m_image.SetField("private_label", BigEndian(m_options.manufacturer, 2));
    // The expanded device type: the manufacturer's low byte in front of the device type.
    m_image.SetField("device_type", BigEndian(((m_options.manufacturer & 0xFFu) << 8) | m_options.deviceType, 2));
    m_image.SetField("transmitter_revision", BigEndian(m_options.revision, 1));
    // Three bytes wide, so only the low 24 bits of the serial count: 0x01020304 is stored as 02 03
    // 04.
    m_image.SetField("device_id", BigEndian(m_options.serial, 3));
    m_image.InstallOn(frame.Device());
    // Every exchange misbehaves; a silent device is given up after a short wait.
    constexpr unsigned kEvery = 1000000;
    if (m_options.silent) {
        frame.Device().TimeOut(kEvery);
        frame.Device().SetExchangeTimeout(50);
    }
    if (m_options.busy)
        frame.Device().AnswerBusy(kEvery);
}

// Runs a call that answers a BSTR and returns its text; a null answer becomes an empty string. The
// BSTR is copied and freed inside the call.
std::wstring Job::Text(CTestFrame& frame, const char* step, const std::function<HRESULT(IUnknown*, BSTR*)>& call)
{
    std::wstring text;
    const HRESULT hr = frame.CallDtm<IUnknown>([&](IUnknown* dtm) {
        BSTR answer = nullptr;
        const HRESULT result = call(dtm, &answer);
        text = answer ? answer : L"";
        SysFreeString(answer);
        return result;
    });
    // Checked only after CallDtm has returned, so the exception is not thrown from within the call
    // on the DTM.
    Check(step, hr);
    return text;
}

// Creates a DTM and gives it its persistence and then its environment. The loaded DTM is also
// configured here, since its data come from the saved instance. The new one is left unconfigured:
// Run first has to read its device type and pass that to IDtm::InitNew.
void Job::Start(CTestFrame& frame, bool load)
{
    Check(load ? "creating the second DTM by ProgID ZELK_HART_PELTO.DTMCore"
               : "creating the DTM by ProgID ZELK_HART_PELTO.DTMCore",
          frame.CreateDtm(kProgId));
    if (load)
        Check("IPersistStreamInit::Load of the saved instance", frame.Load());
    else
        Check("IPersistStreamInit::InitNew", frame.InitNewPersistence());
    CheckFlag("IDtm::Environment", [&](VARIANT_BOOL* result) { return frame.Environment(result); });
    if (load)
        CheckFlag<IDtm>(frame, "IDtm::Config of the second DTM",
                        [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->Config(_bstr_t(kMaintenance), result); });
}

void Job::Run()
{
    // Tested before anything is installed, so a missing display ends the job at once and not after
    // a whole upload.
    if (m_options.show != 0)
        if (const std::string problem = CLiveControlWindow::DisplayProblem(); !problem.empty())
            throw StepFailure(problem);
    CTestFrame frame(Installation());
    std::fprintf(m_out, "installed into %s\n", frame.Installation().Folder().string().c_str());
    PrepareDevice(frame);

    Start(frame, false);
    // Read before IDtm::InitNew, because that call needs the device type named in this document.
    const std::wstring information = Text(frame, "IDtmInformation::GetInformation", [](IUnknown* dtm, BSTR* text) {
        CComQIPtr<IDtmInformation> part(dtm);
        return part ? part->GetInformation(text) : E_NOINTERFACE;
    });
    m_deviceType = FirstDeviceType(information);
    if (m_deviceType.empty())
        throw StepFailure("the DTM's information names no device type");
    CheckFlag<IDtm>(frame, "IDtm::InitNew with the device type", [&](IDtm* dtm, VARIANT_BOOL* result) {
        return dtm->InitNew(_bstr_t(m_deviceType.c_str()), result);
    });
    CheckFlag<IDtm>(frame, "IDtm::Config",
                    [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->Config(_bstr_t(kMaintenance), result); });
    CheckFlag("IDtm::SetCommunication", [&](VARIANT_BOOL* result) { return frame.SetCommunication(result); });
    frame.Thread().Drain();
    std::fprintf(m_out, "DTM ZELK_HART_PELTO.DTMCore created, initialised with its device type, configured, "
                        "communication set\n");

    // Has to come before the values are read: ReadDeviceValues takes them from the offline data
    // set, which the upload fills.
    Upload(frame);
    if (!m_options.picturesFolder.empty())
        CControlPictures(frame, m_options.picturesFolder, m_out, m_options.inspectPicture, m_options.timeStep)
            .WriteAll();
    // Comes before the parameters are read, so the printed, saved and compared data are those the
    // DTM holds after the control has closed.
    if (m_options.show != 0)
        ShowLive(frame);
    // Kept until the end as the reference for the second DTM's document.
    const std::wstring parameters = Parameters(frame);
    if (!m_options.parameterFile.empty())
        WriteFile(m_options.parameterFile, Narrow(parameters), "parameter document");
    Print(parameters);
    const DeviceValues values = ReadDeviceValues(frame);
    std::fprintf(m_out, "the device's values, as the DTM's controls read them:\n");
    Print(values);

    // The values were read before the save, which may alter the document's storage state;
    // Comparable leaves that out of the comparison.
    Check("IPersistStreamInit::Save", frame.Save());
    const std::string saved = frame.SavedBytes();
    if (!m_options.instanceFile.empty())
        WriteFile(m_options.instanceFile, saved, "saved instance");
    std::fprintf(m_out, "saved the DTM instance (%zu bytes)%s%s\n", saved.size(),
                 m_options.instanceFile.empty() ? "" : " to ", m_options.instanceFile.string().c_str());
    // The first DTM gives up its communication and is released before Start creates the second one
    // in the same frame.
    Release(frame, true);

    Start(frame, true);
    const std::wstring reloaded = Parameters(frame);
    // Both documents are parsed and written out again by the same code, so the comparison is
    // between like serialisations.
    if (Comparable(reloaded) != Comparable(parameters))
        throw StepFailure("the second DTM loaded from the saved instance holds other data than the first");
    const DeviceValues reloadedValues = ReadDeviceValues(frame);
    std::fprintf(m_out, "the second DTM's values:\n");
    Print(reloadedValues);
    // Pairing by index works because ReadDeviceValues adds the same ten entries in the same order,
    // whether or not they are available.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!(reloadedValues[i].second == values[i].second))
            throw StepFailure("the second DTM loaded from the saved instance shows another " + values[i].first +
                              " than the first");
    std::fprintf(m_out, "a second DTM loaded from the saved instance holds the same data\n");
    Release(frame, false);
    // Makes sense only after the second Release, as a DTM still held would keep its library
    // loaded. The wait is limited to five seconds.
    if (!WaitUntilDtmUnloads(frame, std::chrono::seconds(5)))
        throw StepFailure("the DTM library did not unload after both DTMs were released");
    std::fprintf(m_out, "both DTMs released, the DTM library unloaded\n");
}

// The document without what says whether its data were saved (the storage state).
std::wstring Job::Comparable(const std::wstring& document)
{
    CComPtr<IXMLDOMDocument2> parsed = LoadXmlDocument(document);
    if (!parsed)
        throw StepFailure("the DTM's parameter document is not well-formed XML");
    CComPtr<IXMLDOMElement> root;
    if (FAILED(parsed->get_documentElement(&root)) || !root)
        throw StepFailure("the DTM's parameter document has no root element");
    // The first document is read before the save and the second after the load, so this attribute
    // may differ while the data agree. The result is ignored, so a document without the attribute
    // passes as well.
    root->removeAttribute(_bstr_t(L"fdt:storageState"));
    _bstr_t xml;
    parsed->get_xml(xml.GetAddress());
    return xml.wstr();
}

std::wstring Job::Parameters(CTestFrame& frame)
{
    return Text(frame, "IDtmParameter::GetParameters", [](IUnknown* dtm, BSTR* text) {
        CComQIPtr<IDtmParameter> part(dtm);
        return part ? part->GetParameters(_bstr_t(L"FDT"), text) : E_NOINTERFACE;
    });
}

void Job::Print(const std::wstring& parameters)
{
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(parameters);
    if (!document)
        throw StepFailure("the DTM's parameter document is not well-formed XML");
    std::fprintf(m_out, "\nthe DTM's parameter document:\n");
    // Pads the name to 18 columns and prints "(none)" for an empty value, so a missing attribute
    // shows up in the output and does not stop the job.
    const auto line = [&](const char* name, const std::wstring& value) {
        std::fprintf(m_out, "  %-18s %s\n", name, value.empty() ? "(none)" : Narrow(value).c_str());
    };
    line("device type", Select(document, L"//fdt:DtmDeviceType/@deviceTypeInformation"));
    line("manufacturer id", Select(document, L"//fdt:DtmDeviceType/@manufacturerId"));
    line("device type id", Select(document, L"//fdt:DtmDeviceType/@deviceTypeId"));
    line("tag", Select(document, L"//@fdt:tag"));
    line("data set", Select(document, L"/FDT/@fdt:dataSetState"));
    line("slave address", Select(document, L"//@slaveAddress"));
    line("process channels", std::to_wstring(Count(document, L"//fdt:ChannelReference")));
    std::fprintf(m_out, "\n");
}

// Reads a fixed list of parameters through the DTM's parameter access. Run calls it once for each
// DTM and compares the results entry by entry, so a new value may be added but must not depend on
// a condition.
DeviceValues Job::ReadDeviceValues(CTestFrame& frame)
{
    const auto describe = [&](LONG uiKind, LONG id) {
        std::wstring text;
        const HRESULT hr = frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
            BSTR answer = nullptr;
            LONG kind = 0;
            const HRESULT result = access->GetParameterDescription(uiKind, 0, id, &kind, &answer);
            text = answer ? answer : L"";
            SysFreeString(answer);
            return result;
        });
        // The id goes into the step's name, so a failure tells which parameter could not be read.
        Check(("IZelkParameterAccess::GetParameterDescription of parameter " + std::to_string(id)).c_str(), hr);
        return Describe(text);
    };
    DeviceValues values;
    // Everything from the offline data set, which the upload filled: it holds the values as the
    // device answered them. The online data set counts a value as current only for seconds after
    // it was received, so what it shows would depend on how fast this job runs.
    values.emplace_back("tag", describe(kOfflineUIKind, kTag));
    values.emplace_back("long tag", describe(kOfflineUIKind, kLongTag));
    values.emplace_back("descriptor", describe(kOfflineUIKind, kDescriptor));
    values.emplace_back("serial number", describe(kOfflineUIKind, kSerialNumber));
    values.emplace_back("device id", describe(kOfflineUIKind, kDeviceId));
    values.emplace_back("lower range value", describe(kOfflineUIKind, kLowerRangeValue));
    values.emplace_back("upper range value", describe(kOfflineUIKind, kUpperRangeValue));
    // Stays at its defaults, printed as "not available", when the code cannot be read or is none
    // of those in the table. The entry is added even then, which keeps the list's length fixed.
    Description primary;
    const Description code = describe(kOfflineUIKind, kPrimaryVariableCode);
    // The code arrives as text, so the selection is compared in that form: a value of "2" reads
    // parameter 140.
    for (const auto& [selection, id] : kPrimaryVariables)
        if (code.found && code.available && code.value == std::to_wstring(selection))
            primary = describe(kOfflineUIKind, id);
    values.emplace_back("primary variable", primary);
    values.emplace_back("loop current", describe(kOfflineUIKind, kLoopCurrent));
    values.emplace_back("device status", describe(kOfflineUIKind, kDeviceStatus));
    return values;
}

void Job::Print(const DeviceValues& values)
{
    for (const auto& [name, description] : values)
        std::fprintf(m_out, "  %-18s %s\n", name.c_str(), Narrow(description.Text()).c_str());
    std::fprintf(m_out, "\n");
}

// UploadRequest only starts the upload; its outcome arrives later as OnUploadFinished. The loop
// therefore polls the recorder, draws the progress and gives up after kUploadTimeoutMs.
void Job::Upload(CTestFrame& frame)
{
    CheckFlag<IDtmOnlineParameter>(frame, "IDtmOnlineParameter::UploadRequest",
                                   [](IDtmOnlineParameter* dtm, VARIANT_BOOL* result) {
                                       return dtm->UploadRequest(_bstr_t(L"upload-1"), _bstr_t(L""), result);
                                   });
    // The bar follows the frame's progress events, each in turn, until the upload's end arrives. An
    // event whose show flag is false closes the display: it is not drawn, whatever its percentage.
    // Only an upload that finished with success fills the bar.
    const auto started = std::chrono::steady_clock::now();
    // Below any real percentage, so a first event at 0 % is drawn too. If it is still negative at
    // the end, no bar was drawn and none is completed.
    int shown = -1;
    std::wstring title;
    const auto draw = [&](const std::wstring& text, int percent) {
        shown = percent;
        title = text;
        // Whole-number division rounds down: 37 % gives 37 * 40 / 100 = 14 filled places and 26
        // dots.
        const int filled = percent * kBarWidth / 100;
        std::fprintf(m_out, "\r%s [%s%s] %3d%%", Narrow(text).c_str(),
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(), percent);
        // The bar is redrawn over itself with a carriage return and no newline, so buffered output
        // would not appear without the flush.
        std::fflush(m_out);
    };
    // The recorder hands out the whole list of progress events each time; this index marks those
    // already handled.
    std::size_t seen = 0;
    for (;;) {
        // Asked before the progress list is fetched, so events recorded ahead of the end are still
        // drawn in the pass that leaves the loop.
        const bool finished = frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 50);
        const std::vector<FrameCall> progress = frame.Recorder().CallsOf(L"IDtmEvents::OnProgress");
        for (; seen < progress.size(); ++seen) {
            const std::vector<std::wstring>& arguments = progress[seen].arguments;
            if (arguments.size() != 4 || arguments[3] == L"false")
                continue;
            // Held to 0 to 100 so that both parts of the bar get a length between 0 and kBarWidth;
            // a negative length would turn into a huge size.
            const int percent = std::clamp(std::stoi(arguments[2]), 0, 100);
            if (percent != shown)
                draw(arguments[1], percent);
        }
        if (finished)
            break;
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kUploadTimeoutMs)) {
            // Ends the bar's line, so the error message starts on a new one.
            std::fprintf(m_out, "\n");
            throw StepFailure("the upload did not finish within " + std::to_string(kUploadTimeoutMs / 1000) +
                              " s (no IDtmEvents::OnUploadFinished)");
        }
    }
    // The loop leaves only once this event is recorded, so the list has a first entry. Its second
    // argument carries the success flag.
    const FrameCall end = frame.Recorder().CallsOf(L"IDtmEvents::OnUploadFinished").front();
    const bool succeeded = end.arguments.size() == 2 && end.arguments[1] == L"true";
    // The last event may have stopped short of 100 or been hidden, so a success completes the bar
    // under the last title drawn.
    if (succeeded && shown >= 0 && shown != 100)
        draw(title, 100);
    std::fprintf(m_out, "\n");
    std::fflush(m_out);
    if (!succeeded) {
        std::string reasons;
        // The end event says only that the upload failed, so the reasons are gathered from the
        // DTM's error messages and joined with spaces.
        for (const FrameCall& message : frame.Recorder().CallsOf(L"IDtmEvents::OnErrorMessage"))
            if (message.arguments.size() == 2) {
                if (!reasons.empty())
                    reasons += ' ';
                reasons += Narrow(message.arguments[1]);
            }
        throw StepFailure("the upload of the device's configuration failed" +
                          (reasons.empty() ? std::string() : ": " + reasons));
    }
    const std::size_t commands = frame.Recorder().CallsOf(L"IFdtCommunication::TransactionRequest").size();
    std::fprintf(m_out, "connected, identity checked (command 0), configuration uploaded with %zu HART commands\n",
                 commands);
    std::fflush(m_out);
}

void Job::ShowLive(CTestFrame& frame)
{
    std::fprintf(m_out, "showing the control of function %d live until its window is closed\n", m_options.show);
    // Show blocks for as long as the window is open, so the line is flushed first to be seen
    // meanwhile.
    std::fflush(m_out);
    CLiveControlWindow::Show(frame, m_options.show, m_options.shown);
    std::fprintf(m_out, "the control of function %d was closed\n", m_options.show);
}

// Takes the DTM down in FDT's order: communication first if it was set, then the DTM itself. Each
// prepare call is followed by a wait for its event before the next step. The flag is true for the
// first DTM and false for the loaded one, which was never given communication.
void Job::Release(CTestFrame& frame, bool online)
{
    if (online) {
        CheckFlag<IDtm>(frame, "IDtm::PrepareToReleaseCommunication",
                        [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToReleaseCommunication(result); });
        frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToReleaseCommunication", 1, 30000);
        CheckFlag<IDtm>(frame, "IDtm::ReleaseCommunication",
                        [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->ReleaseCommunication(result); });
    }
    CheckFlag<IDtm>(frame, "IDtm::PrepareToRelease",
                    [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToRelease(result); });
    // The recorder still holds the first DTM's event, so the second release waits for a count of
    // two; waiting for one would return at once.
    frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", online ? 1 : 2, 30000);
    frame.ReleaseDtm();
    frame.Thread().Drain();
}

} // namespace

// Returns the first device type element in document order as XML. Unreadable information and
// information without a device type both give an empty string, which Run reports as a failed step.
std::wstring FirstDeviceType(const std::wstring& information)
{
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(information);
    CComPtr<IXMLDOMNode> deviceType;
    if (!document || document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType"), &deviceType) != S_OK || !deviceType)
        return {};
    _bstr_t xml;
    deviceType->get_xml(xml.GetAddress());
    return xml.wstr();
}

int RunMainJob(const MainJobOptions& options, std::FILE* out, std::FILE* err)
{
    try {
        // The Job is a temporary and the frame is local to Run, so both are gone when this
        // statement ends, also when a step threw.
        Job(options, out).Run();
    } catch (const std::exception& error) {
        std::fprintf(err, "zelk-testframe: %s\n", error.what());
        return 1;
    }
    // Reached only after success, when the frame is gone and no longer holds COM objects that
    // would keep a library in use.
    CoFreeUnusedLibraries();
    return 0;
}

} // namespace testframe
