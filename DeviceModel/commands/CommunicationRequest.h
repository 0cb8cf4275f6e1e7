// A read, a write or a named command handed to the communication service.
#pragma once

#include "platform/com/Bstr.h"

struct CommunicationRequest {
    enum Kind : int {
        Read = 0,
        Write = 1,
        // Execute the command that a CommandIdentifier element names.
        Command = 2,
    };

    CommunicationRequest(int kind, int parameterId, const _bstr_t& name)
        : m_kind(kind), m_text(name), m_parameterId(parameterId)
    {
    }
    CommunicationRequest(int kind, const _bstr_t& xml, const _bstr_t& text) : m_kind(kind), m_text(text), m_xml(xml) {}

    int m_kind;
    _bstr_t m_text;
    _bstr_t m_xml;
    int m_parameterId = 0;
};
