// Unvalidated channel documents by their text, parsed once per process. Every channel changes its
// own document, so each caller gets a deep copy; copying a parsed tree costs a fraction of parsing
// the text again. Only texts that loaded and passed the channel's checks are kept: a refused text
// goes through the loader, with its error and its log, every time. With a document go the values
// its user read from it when it was kept. Safe on any thread; the kept documents are never handed
// out, only copies of them.
#pragma once

#include "platform/xml/XmlDom.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CChannelDocuments {
public:
    // The instance shared by every channel of the process.
    static CChannelDocuments& Shared();

    // A copy of the document kept for the text, and the values kept with it; null when none is kept.
    CComPtr<IXMLDOMDocument2> Find(const _bstr_t& text, std::vector<_bstr_t>* values = nullptr);
    // True when a document is kept for the text; values takes what was kept with it and, when
    // given, keptText the kept holder of the text, which every channel of that text can share.
    bool FindValues(const _bstr_t& text, std::vector<_bstr_t>& values, _bstr_t* keptText = nullptr);
    // Keeps a copy of a document just loaded from the text, before anyone changes it.
    void Keep(const _bstr_t& text, IXMLDOMDocument2* document, std::vector<_bstr_t> values = {});

private:
    // A bound against texts that never repeat, such as documents that the frame keeps changing.
    static constexpr std::size_t kLimit = 256;

    std::mutex m_lock;
    struct Entry {
        CComPtr<IXMLDOMDocument2> document;
        std::vector<_bstr_t> values;
        _bstr_t text;
    };
    std::unordered_map<std::wstring, Entry> m_documents;
};
