/*
 * Builds the FDT function-call text and fetches the DTM's function list as a parsed document.
 * DtmFunctions asks the DTM through the test frame, copies the answer and hands it to
 * LoadXmlDocument. A failed call and an unparsable answer become separate exceptions, so a caller
 * always gets a usable document.
 */
#include "tools/testframe/FunctionDocuments.h"

#include "tools/testframe/TestFrame.h"

#include <cstdio>
#include <stdexcept>

namespace testframe {

CComPtr<IXMLDOMDocument2> LoadXmlDocument(const std::wstring& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(platform::xml::CreateDOMDocument(&document)))
        return nullptr;
    document->put_validateOnParse(VARIANT_FALSE);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->loadXML(_bstr_t(xml.c_str()), &loaded)) || loaded != VARIANT_TRUE)
        return nullptr;
    return document;
}

// For function 5 the element carries func:functionId='5'; the number needs no escaping.
std::wstring FunctionCallDocument(int functionId)
{
    return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
           L"<FDTFunctionCall func:functionId='" +
           std::to_wstring(functionId) + L"'/></FDT>";
}

CComPtr<IXMLDOMDocument2> DtmFunctions(CTestFrame& frame)
{
    std::wstring functions;
    const HRESULT hr = frame.CallDtm<IDtm>([&](IDtm* dtm) {
        BSTR answer = nullptr;
        const HRESULT result = dtm->GetFunctions(
            _bstr_t(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='engineering'/>"), &answer);
        // A std::wstring must not be built from a null pointer, so a null answer becomes empty
        // text, which then fails to parse. The copy is made before the BSTR is freed.
        functions = answer ? answer : L"";
        SysFreeString(answer);
        return result;
    });
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(hr));
        throw std::runtime_error(std::string("IDtm::GetFunctions failed with ") + code);
    }
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(functions);
    if (!document)
        throw std::runtime_error("the DTM's function list is not well-formed XML");
    return document;
}

} // namespace testframe
