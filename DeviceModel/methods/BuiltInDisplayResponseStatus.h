// The response-status page: what a response code of a command means, with an OK button.
#pragma once

#include "DeviceModel/methods/BuiltInUIBase.h"

class ICommunication;

class CBuiltInDisplayResponseStatus : public CBuiltInUIBase {
public:
    CBuiltInDisplayResponseStatus(const _bstr_t& title, ICommunication* communication, LONG command, BYTE responseCode);

    bool WaitsForResponse() const override { return true; }

    // The response-code message of the language, filled with the descriptions of transaction 0
    // of the command and of the response code; empty for a communication service without command
    // table and for a command the table does not hold.
    static _bstr_t StatusText(ICommunication* communication, LONG command, BYTE responseCode);

private:
    ICommunication* m_pCommunication;
};
