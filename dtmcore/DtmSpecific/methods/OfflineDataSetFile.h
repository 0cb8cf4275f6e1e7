// The offline data set file: the whole value memory of the offline data set as hexadecimal text in
// one XML element, with a format version and a checksum over the text:
//   <PeltoOfflineDataSet version="1" dataBuffer="01" checksum="2147483648"/>
// The export writes it and the import reads it back into the same layout of data set. The text
// form, the byte layout and the checksum are fixed, so that every file written stays readable.
//
// A file is outside input: it is parsed by the safe loader (no DTD, no external entity), and a
// file that is refused leaves the data set exactly as it was. Secret values (passwords, the
// factory access) never travel in a file: they are written as zero bytes and never taken from one.
#pragma once

#include "dtmcore/DtmSpecific/methods/OfflineDataSetChecksum.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Bstr.h"

#include <vector>

class CBinaryBuffer;
class IParameters;
class IVirtualMemory;

class COfflineDataSetFile {
public:
    // How the reading of a file ended; only Loaded has taken its bytes.
    enum class ReadOutcome {
        Loaded,
        // The file, its root element, its checksum text or its hexadecimal text is unusable.
        LoadFailure,
        // The checksum differs, or the buffer text is empty.
        Corrupted,
        // The version is not "1".
        WrongVersion,
        // The buffer's length differs from the data set's: the file is of another DTM.
        DoesNotFit,
    };

    // The framework error of a corrupted file (with an empty message).
    static constexpr WORD kCorruptedFileError = 587;

    // The document text for the data set's main buffer (secret values as zero bytes): the root
    // element with version, dataBuffer and checksum in this order. An empty buffer gives empty
    // dataBuffer and checksum texts.
    _bstr_t BuildDocumentText(IVirtualMemory& dataSet);

    // Writes the offline data set (data set 1) of the parameter set into the file at the path,
    // holding the parameter set's lock meanwhile. The file is written beside the old one and
    // replaces it only when complete. Raises CBaseException (with this location) when the data
    // set is missing or the document cannot be built, loaded or saved; an old file at the path is
    // then unchanged, and the data set is never changed.
    void Write(IParameters& parameters, const _bstr_t& path);

    // Reads and checks the file for a data set whose buffer holds dataSetSize bytes, in this order:
    // the document (load failure), the root and its attributes (load failure), the checksum
    // (corrupted; a checksum text that is no unsigned 32-bit decimal number is a load failure), the
    // version (wrong version), the length (does not fit), the hexadecimal text (load failure). On
    // Loaded, bytes holds the file's bytes; otherwise bytes is unchanged and failure holds why.
    // Changes no data set and never throws.
    ReadOutcome Read(const _bstr_t& path, DWORD dataSetSize, CBinaryBuffer& bytes, CBaseException& failure);

    // Read for the offline data set (data set 1) of the parameter set; on Loaded the file's bytes
    // replace the content of the data set's current buffer (the working copy when there is one,
    // else the main buffer), under the parameter set's lock, except the bytes of secret values,
    // which keep what the data set held. Nothing else is done: no notification, commit or modified
    // flag. Any other outcome leaves the data set byte for byte as it was. Never throws.
    // secretsInFile, when given, receives the ids of the secret values that the file does not
    // carry blank (which the writer never does).
    ReadOutcome Load(IParameters& parameters, const _bstr_t& path, CBaseException& failure,
                     std::vector<LONG>* secretsInFile = nullptr);

    // The checksum of a buffer text, as the file carries it.
    _bstr_t ComputeChecksum(const _bstr_t& dataBuffer) { return m_checksum.ComputeChecksum(dataBuffer); }

private:
    COfflineDataSetChecksum m_checksum;
};
