// One device response code of a command: its type (class) and the text keys that describe it.
#pragma once

#include "DeviceModel/parameters/SharedTexts.h"
#include "platform/com/Bstr.h"

class CHARTResponseCode {
public:
    CHARTResponseCode(int code, int type, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
        : m_type(type), m_code(code), m_description(SharedTexts::Share(descriptionKey)),
          m_help(SharedTexts::Share(helpKey))
    {
    }
    // Shares the texts of the other code.
    CHARTResponseCode(const CHARTResponseCode& other) = default;
    virtual ~CHARTResponseCode() = default;

    int GetType() const { return m_type; }
    int GetCode() const { return m_code; }
    _bstr_t GetDescription() const { return _bstr_t(m_description.wstr()); }
    _bstr_t GetHelp() const { return m_help; }

private:
    int m_type;
    int m_code;
    _bstr_t m_description;
    _bstr_t m_help;
};
