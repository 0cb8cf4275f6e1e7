#include "dtmframework/documents/fuzz/ParameterDocumentFuzzEntry.h"

#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/Profibus/MasterSlaveBusInfo.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"

#include <exception>
#include <functional>

namespace documents::fuzz {

namespace {

const wchar_t* const kTag = L"PT <101> & \"A\"'s";

// Runs the call; false when it raised what the document's operations may raise.
bool Runs(const std::function<void()>& call)
{
    try {
        call();
        return true;
    } catch (const CBaseException&) {
    } catch (const _com_error&) {
    } catch (const std::exception&) {
    }
    return false;
}

// Reads the bus information from the document; when that fails the object must be as it was,
// otherwise the object set into a new document must read back into another object the same. A
// document without bus information gives an object without address, which is written with an
// empty address that does not read.
std::string CheckBusInformation(CDTMParameterDocumentImpl& document, CBusInformation& information,
                                CBusInformation& copy)
{
    const std::string empty = copy.BuildXML().utf8();
    information.ResetDirty();
    const std::string before = information.BuildXML().utf8();
    if (!Runs([&] { document.GetBusInformation(&information); }))
        return information.BuildXML().utf8() != before || information.IsDirty() ? "a failed read changed the object"
                                                                                : "";
    const std::string read = information.BuildXML().utf8();
    if (read == empty)
        return {};
    CDTMParameterDocumentImpl fresh;
    fresh.Initialize(nullptr, L"");
    if (!Runs([&] { fresh.SetBusInformation(&information); }) || !Runs([&] { fresh.GetBusInformation(&copy); }))
        return "bus information " + read + " does not read back";
    if (copy.BuildXML().utf8() != read)
        return "bus information " + read + " reads back as " + copy.BuildXML().utf8();
    // An address that is no byte (a bus address above 255) compares unequal even to itself.
    if (information.IsEqual(&information) && !information.IsEqual(&copy))
        return "bus information " + read + " differs from its copy";
    return {};
}

} // namespace

std::string ParameterDocumentFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    const _bstr_t text(platform::FromUtf8(reinterpret_cast<const char*>(data), size));
    CDTMParameterDocumentImpl document;
    if (!Runs([&] { document.Initialize(nullptr, text); }))
        return document.GetDocument() || document.GetXML().length() ? "a refused text left a document" : "";

    // What the frame's document says may be anything; reading it must not fail otherwise.
    if (!Runs([&] { document.GetTag(); }) || !Runs([&] { document.GetDataSetState(); }) ||
        !Runs([&] { document.HasExportedVariables(); }))
        return "a loaded document cannot be read";
    Runs([&] { document.GetModifiedInDevice(); });

    CSlaveAddressInfo slave;
    slave.SetSlaveAddress(5);
    CSlaveAddressInfo slaveCopy;
    std::string problem = CheckBusInformation(document, slave, slaveCopy);
    if (!problem.empty())
        return problem;
    CMasterSlaveBusInfo master;
    CMasterSlaveBusInfo masterCopy;
    problem = CheckBusInformation(document, master, masterCopy);
    if (!problem.empty())
        return problem;

    // Values written read back, also from the document written and loaded again.
    document.SetTag(kTag);
    const bool hasTag = document.GetTag() == _bstr_t(kTag);
    if (!hasTag && document.GetTag().length() != 0)
        return "the tag written reads back as " + document.GetTag().utf8();
    document.SetDataSetState(2);
    const LONG state = document.GetDataSetState();
    if (state != 2 && state != 0)
        return "the data-set state written reads back as " + std::to_string(state);

    const _bstr_t written = document.GetXML();
    CDTMParameterDocumentImpl reloaded;
    if (!Runs([&] { reloaded.LoadXML(written); }))
        return "the written document does not load: " + written.utf8();
    if (reloaded.GetXML() != written)
        return "the document changes when written and loaded again: " + written.utf8();
    if (hasTag && reloaded.GetTag() != _bstr_t(kTag))
        return "the tag reads back as " + reloaded.GetTag().utf8();
    if (reloaded.GetDataSetState() != state)
        return "the data-set state reads back as " + std::to_string(reloaded.GetDataSetState());
    // The flag is created on the FDT element when missing; a document that does not declare the
    // fdt prefix is not one of the DTM's own, so the flag is only read back, not written and
    // loaded again.
    CComPtr<IXMLDOMNode> root;
    document.GetDocument()->selectSingleNode(_bstr_t(L"//FDT").GetBSTR(), &root);
    if (Runs([&] { document.SetModifiedInDevice(true); }) && root && !document.GetModifiedInDevice())
        return "the modification flag written reads back false";
    return {};
}

} // namespace documents::fuzz
