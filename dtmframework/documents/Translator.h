// Replaces the text keys of a document's attributes by the texts of the current language.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <initializer_list>
#include <string>
#include <vector>

class CTranslator {
public:
    // Looks at every attribute of a document.
    CTranslator() = default;
    // Looks only at the attributes of these names (as written, prefix included): those into which
    // a document's writer puts text keys. The others hold the device's and the user's own texts,
    // which stay as they are even when they look like a key.
    CTranslator(std::initializer_list<const wchar_t*> keyAttributes);
    virtual ~CTranslator() = default;
    // Every attribute value of the node's document that is a key in braces ("{KEY}", also "{}")
    // becomes the language text of the key, set as a value (markup characters stay text). Each
    // attribute is replaced once; a text that is itself a key in braces stays as it is.
    // 551 for a null node.
    void TranslateAttributeValues(IXMLDOMNode* node);
    // The language text of a key in braces; any other text as it is.
    static _bstr_t TranslateText(const std::wstring& text);

private:
    // The walk for named key attributes: every element of the node's document, by name.
    void TranslateKeyAttributes(IXMLDOMNode* node);

    std::vector<_bstr_t> m_keyAttributes;
};
