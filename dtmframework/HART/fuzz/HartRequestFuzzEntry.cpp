/*
 * Checks that a data-exchange request survives being read, built again by the DTM's builder and
 * read once more. An empty result means that the properties held; any other text names the broken
 * one.
 */
#include "dtmframework/HART/fuzz/HartRequestFuzzEntry.h"

#include "dtmframework/HART/HARTXMLBuilder.h"
#include "platform/com/Text.h"
#include "tools/testframe/HartDocuments.h"

namespace hart::fuzz {

std::string HartRequestFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = platform::FromUtf8(reinterpret_cast<const char*>(data), size);
    testframe::DataExchangeRequest request;
    std::wstring reason;
    // Refusing the input is a valid outcome, provided that a reason comes with it.
    if (!testframe::ReadDataExchangeRequest(text, &request, &reason))
        return reason.empty() ? "a refused request gives no reason" : "";

    CHartXMLBuilder builder;
    const _bstr_t again = builder.BuildDataExchangeRequest(
        request.commandNumber, _bstr_t(request.communicationReference), _bstr_t(simhart::ToHex(request.data)));
    testframe::DataExchangeRequest reread;
    if (!testframe::ReadDataExchangeRequest(again.wstr(), &reread, &reason))
        return "the request built again is refused: " + platform::ToUtf8(reason);
    // Compared with the first reading rather than the input text, since the same request can be
    // written in more than one way.
    if (reread.commandNumber != request.commandNumber || reread.data != request.data)
        return "the request built again has other command or bytes: " + again.utf8();
    if (reread.communicationReference != request.communicationReference)
        return "the reference " + platform::ToUtf8(request.communicationReference) + " built again reads as " +
               platform::ToUtf8(reread.communicationReference);
    return {};
}

} // namespace hart::fuzz
