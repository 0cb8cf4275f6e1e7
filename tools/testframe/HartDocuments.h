// The frame's side of the HART communication documents: it reads the command number and the
// request bytes of a data-exchange request and writes the response documents, in which the
// device's answer is the response code, the device status and the reply bytes.
#pragma once

#include "tools/simhart/SimulatedHartDevice.h"

#include <string>
#include <vector>

namespace testframe {

inline constexpr const wchar_t* kHartProtocolId = L"036D1498-387B-11D4-86E1-00E0987270B9";

struct DataExchangeRequest {
    BYTE commandNumber = 0;
    std::vector<BYTE> data;
    std::wstring communicationReference;
};

// Reads a data-exchange request; false with the reason when the text is none (not well-formed,
// no DataExchangeRequest, a command number that is no decimal number of 0 to 255, a byte array
// that is no hexadecimal text).
bool ReadDataExchangeRequest(const std::wstring& xml, DataExchangeRequest* request, std::wstring* reason);
bool IsWellFormed(const std::wstring& xml);
// The text of the first node the query selects in the document; empty when the document does
// not load or nothing matches.
std::wstring SelectText(const std::wstring& xml, const wchar_t* query);

std::wstring ConnectResponse(const std::wstring& communicationReference);
std::wstring DisconnectResponse(const std::wstring& communicationReference);
std::wstring DataExchangeResponse(const std::wstring& communicationReference, const simhart::SimReply& reply);
// A communication error document of the FDT data types ("abort", "noConnection", "timeout", ...).
std::wstring CommunicationErrorResponse(const std::wstring& communicationError);
// The FDT version of the parent, as a frame of FDT 1.2.1 reports it with the connect answer.
std::wstring ParentVersionDocument(unsigned major, unsigned minor, unsigned release, unsigned build);
std::wstring SupportedProtocolsDocument();

} // namespace testframe
