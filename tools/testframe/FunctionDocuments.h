// The documents of a DTM's functions as the test frame's jobs use them: the function-call document
// that opens a function's control, and the DTM's function list for the engineering phase.
#pragma once

#include "platform/com/Types.h"
#include "platform/xml/XmlDom.h"

#include <string>

namespace testframe {

class CTestFrame;

// A parsed XML text, not validated; null when it is not well-formed.
CComPtr<IXMLDOMDocument2> LoadXmlDocument(const std::wstring& xml);

// The function-call document of a DTM function.
std::wstring FunctionCallDocument(int functionId);

// The DTM's function list for the engineering phase, parsed; throws std::runtime_error when the
// DTM refuses it or it is not well-formed.
CComPtr<IXMLDOMDocument2> DtmFunctions(CTestFrame& frame);

} // namespace testframe
