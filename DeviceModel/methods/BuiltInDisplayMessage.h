// The timed message page: the expanded text for three seconds, without buttons; the method does
// not wait for an answer and goes on after the display time.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/BuiltInUIBase.h"
#include "platform/win32/Handles.h"

class CBuiltInDisplayMessage : public CBuiltInUIBase, public CBuiltInEmbedVarBase {
public:
    static constexpr DWORD kDisplaySeconds = 3;

    // Builds the whole page; a text that cannot be expanded raises the expansion's exceptions.
    CBuiltInDisplayMessage(const _bstr_t& title, CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                           const _bstr_t& message, const VariableIdList* variableIds, IVirtualMemory* dataSet);

    bool WaitsForResponse() const override { return false; }
    // Waits out the display time; raises cancel_exception when the run's end event is set first.
    void Execute() override;

    void SetRunEndEvent(HANDLE runEnd) { m_hRunEnd = runEnd; }
    DWORD GetElapsed() const { return m_nElapsed; }

private:
    _bstr_t m_strMessage;
    DWORD m_nSeconds = kDisplaySeconds;
    DWORD m_nElapsed = 0;
    HANDLE m_hRunEnd = nullptr;
};
