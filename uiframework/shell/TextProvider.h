// The texts of a control from the DTM's language, with built-in English texts for the numbered
// texts of the user-interface framework.
#pragma once

#include "platform/fdt/SatelliteInterfaces.h"
#include "uiframework/shell/TextResource.h"

class CTextProvider : public ITextResource {
public:
    CTextProvider() = default;
    CTextProvider(const CTextProvider&) = delete;
    CTextProvider& operator=(const CTextProvider&) = delete;

    _bstr_t GetText(const _bstr_t& key) override;
    _bstr_t GetText(int number) override;

    // Takes a reference on the services (null: none) and gives back the one held before.
    void SetDtmBaseServices(IDTMBaseServices* services);

    // The DTM's text when the text is one of its keys, else the text itself (a device name or
    // description that may or may not be a key).
    _bstr_t TranslateText(const _bstr_t& text);

    // The built-in text of the number; null when there is none.
    static const wchar_t* BuiltInText(int number);

private:
    // out starts as "##" and the key; true when the DTM answered a text other than that or the key.
    bool LookupText(const _bstr_t& key, _bstr_t& out);

    CComPtr<IDTMBaseServices> m_services;
};
