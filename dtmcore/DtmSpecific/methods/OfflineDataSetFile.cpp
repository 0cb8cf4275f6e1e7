/*
 * Converts the offline data set to and from an XML document whose root element carries a version,
 * the bytes as hexadecimal text and a checksum of that text. Secret values are zeroed on the way
 * out, and on the way in the data set's own bytes are kept in their place. Write reports failure
 * by exception, while Read and Load return an outcome and fill the failure argument. Load changes
 * the data set only after Read has accepted the file and the size has been checked again under the
 * lock.
 */
#include "dtmcore/DtmSpecific/methods/OfflineDataSetFile.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlBuilder.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <algorithm>
#include <memory>

namespace {

// Must match the name in kRootQuery, as the builder uses this one and Read the other.
constexpr const wchar_t* kRootName = L"PeltoOfflineDataSet";
constexpr const wchar_t* kRootQuery = L"/PeltoOfflineDataSet";
// Written to each file and compared for equality on reading, so changing it makes existing files
// end in WrongVersion.
constexpr const wchar_t* kFormatVersion = L"1";

// Runs the action with the id, position and byte count of every secret value that lies in a buffer
// of the given size.
template <class Action> void ForEachSecretValue(IVirtualMemory& dataSet, DWORD bufferSize, Action&& action)
{
    // Both directions use this one walk, so the bytes cleared on writing are the same ones that
    // are protected on loading.
    for (LONG id : dataSet.GetParameterIds()) {
        CParameterBase* parameter = dataSet.LookupParameter(id);
        if (parameter == nullptr || !parameter->IsSecret() || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE)
            continue;
        const CValueWrapper* value = parameter->GetValueWrapper();
        const DWORD position = value != nullptr ? value->GetPosition() : NO_POSITION;
        // Also makes the subtraction below sound: with position below bufferSize it cannot wrap
        // around.
        if (position == NO_POSITION || position >= bufferSize)
            continue;
        // Cuts a value that reaches past the end: 16 bytes at position 100 in a buffer of 110
        // bytes are handled as 10.
        action(id, position, std::min(parameter->GetSize(), bufferSize - position));
    }
}

} // namespace

// Builds the document from the main buffer, not the current one, which is why the export first
// copies the answers there. Without a main buffer both the data text and the checksum are empty,
// and VerifyChecksum refuses an empty text.
_bstr_t COfflineDataSetFile::BuildDocumentText(IVirtualMemory& dataSet)
{
    _bstr_t dataBuffer(L"");
    if (const CBinaryBuffer* main = dataSet.GetBuffer(false)) {
        // A copy, so that clearing the secrets leaves the data set itself unchanged.
        CBinaryBuffer written(*main);
        ForEachSecretValue(dataSet, written.GetSize(), [&](LONG, DWORD position, DWORD count) {
            std::fill_n(written.GetData() + position, count, BYTE{0});
        });
        // Must follow the clearing, since both the stored text and its checksum come from this
        // string.
        dataBuffer = written.ToHexString();
    }
    CXmlBuilder builder;
    builder.AddElement(kRootName);
    builder.SetAttribute(L"version", _variant_t(kFormatVersion));
    builder.SetAttribute(L"dataBuffer", _variant_t(dataBuffer));
    builder.SetAttribute(L"checksum", _variant_t(m_checksum.ComputeChecksum(dataBuffer)));
    builder.CloseElement();
    return builder.GetXML();
}

// Holds the parameter set's lock while the document is built and saved, so the bytes cannot change
// halfway for code that takes the same lock.
void COfflineDataSetFile::Write(IParameters& parameters, const _bstr_t& path)
{
    try {
        CAutoLock lock(parameters.GetLock());
        IVirtualMemory* dataSet = parameters.GetDataSet(DATA_SET_OFFLINE);
        if (dataSet == nullptr)
            throw CBaseException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Write"), 551, L"No offline data set");
        // A document of the safe loader; its save writes beside the file and renames over it.
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(BuildDocumentText(*dataSet), false, &g_NullNamespaceManager);
        VARIANT destination;
        VariantInit(&destination);
        destination.vt = VT_BSTR;
        destination.bstrVal = path.GetBSTR();
        dom_calls::Check(document->save(destination));
    } catch (...) {
        // Whatever was thrown leaves as a framework exception with this location; the export turns
        // it into its save-failed notification.
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Write"));
    }
}

// Checks in a fixed order, and the first check that fails decides the outcome: loading, checksum,
// version, length, decoding. On any outcome but Loaded the failure is set and bytes keeps its
// former content.
COfflineDataSetFile::ReadOutcome COfflineDataSetFile::Read(const _bstr_t& path, DWORD dataSetSize, CBinaryBuffer& bytes,
                                                           CBaseException& failure)
{
    _bstr_t version;
    _bstr_t dataBuffer;
    _bstr_t checksum;
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromFile(path, true, &g_NullNamespaceManager);
        CComPtr<IXMLDOMNode> root;
        dom_calls::Check(document->selectSingleNode(_bstr_t(kRootQuery).GetBSTR(), &root));
        // A null root (another root name) raises 551 in the attribute reader.
        version = CXMLUtilities::GetAttributeValue(root, L"", L"version", false);
        dataBuffer = CXMLUtilities::GetAttributeValue(root, L"", L"dataBuffer", false);
        checksum = CXMLUtilities::GetAttributeValue(root, L"", L"checksum", false);
    } catch (...) {
        failure = CaptureCurrentException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Read"));
        return ReadOutcome::LoadFailure;
    }

    bool checksumMatches = false;
    try {
        // A checksum text that cannot be converted to a number throws and counts as LoadFailure; a
        // number that merely differs ends as Corrupted below.
        checksumMatches = m_checksum.VerifyChecksum(dataBuffer, checksum);
    } catch (...) {
        failure = CaptureCurrentException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Read"));
        return ReadOutcome::LoadFailure;
    }
    if (!checksumMatches) {
        failure = CBaseException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Read"), kCorruptedFileError, L"");
        return ReadOutcome::Corrupted;
    }
    if (version.wstr() != kFormatVersion) {
        failure = CBaseException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Read"), FrameworkError::NotSpecified,
                                 _bstr_t(L"Unsupported version: ") + version);
        return ReadOutcome::WrongVersion;
    }
    // Each byte takes two characters, so a data set of 600 bytes needs 1200. The product is formed
    // in 64 bits, because in 32 bits a size of 0x80000000 would wrap to 0.
    if (static_cast<unsigned long long>(dataBuffer.length()) != 2ull * dataSetSize) {
        failure =
            CBaseException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Read"), FrameworkError::NotSpecified,
                           CConversions::to_string(static_cast<unsigned int>(dataBuffer.length())) +
                               _bstr_t(L" characters for a data set of ") +
                               CConversions::to_string(static_cast<unsigned int>(dataSetSize)) + _bstr_t(L" bytes"));
        return ReadOutcome::DoesNotFit;
    }
    try {
        // Decoded into a local buffer first, so an exception over invalid characters does not
        // leave the caller with half a result.
        CBinaryBuffer decoded;
        decoded.FromHexString(dataBuffer, false);
        bytes = decoded;
    } catch (...) {
        failure = CaptureCurrentException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Read"));
        return ReadOutcome::LoadFailure;
    }
    return ReadOutcome::Loaded;
}

// Takes the lock twice, to get the size and to apply the bytes, and leaves it free while the file
// is read and checked.
COfflineDataSetFile::ReadOutcome COfflineDataSetFile::Load(IParameters& parameters, const _bstr_t& path,
                                                           CBaseException& failure, std::vector<LONG>* secretsInFile)
{
    try {
        IVirtualMemory* dataSet = nullptr;
        DWORD size = 0;
        {
            CAutoLock lock(parameters.GetLock());
            dataSet = parameters.GetDataSet(DATA_SET_OFFLINE);
            if (dataSet == nullptr)
                throw CBaseException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Load"), 551, L"No offline data set");
            const CBinaryBuffer* current = dataSet->GetBuffer(true);
            // A data set without a current buffer counts as 0 bytes and accepts no file: an empty
            // text fails the checksum, a longer one the length check.
            size = current != nullptr ? current->GetSize() : 0;
        }
        CBinaryBuffer bytes;
        const ReadOutcome outcome = Read(path, size, bytes, failure);
        if (outcome != ReadOutcome::Loaded)
            return outcome;

        CAutoLock lock(parameters.GetLock());
        CBinaryBuffer* current = dataSet->GetBuffer(true);
        // The size may have changed while the lock was free, and the copies below rely on both
        // buffers being equally long.
        if (current == nullptr || current->GetSize() != bytes.GetSize()) {
            failure = CBaseException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Load"), FrameworkError::NotSpecified,
                                     L"The data set changed its size while the file was read");
            return ReadOutcome::DoesNotFit;
        }
        ForEachSecretValue(*dataSet, bytes.GetSize(), [&](LONG id, DWORD position, DWORD count) {
            const BYTE* carried = bytes.GetData() + position;
            // Has to look at the file's bytes before the next copy replaces them. Files from
            // BuildDocumentText hold zeros here, so a nonzero byte means the file carries a value
            // for this secret; its id is reported if the caller passed a list.
            if (secretsInFile != nullptr && std::any_of(carried, carried + count, [](BYTE b) { return b != 0; }))
                secretsInFile->push_back(id);
            // Puts the current secret into the loaded bytes, so the full copy below writes it back
            // unchanged.
            std::copy_n(current->GetData() + position, count, bytes.GetData() + position);
        });
        if (bytes.GetSize() != 0)
            std::copy_n(bytes.GetData(), bytes.GetSize(), current->GetData());
        return ReadOutcome::Loaded;
    } catch (...) {
        // Exceptions do not leave this method; they come back as LoadFailure with the details in
        // failure.
        failure = CaptureCurrentException(FRAMEWORK_LOCATION(L"COfflineDataSetFile::Load"));
        return ReadOutcome::LoadFailure;
    }
}
