// The delay page: the expanded text with a count-down of the remaining seconds, sent again after
// every second but the last; the method goes on when the count ends. An answer with result Cancel
// ends the count at the next second and the method with a cancel.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/BuiltInUIBase.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/Handles.h"

class CBuiltInDelay : public CBuiltInUIBase, public CBuiltInEmbedVarBase {
public:
    // Builds the whole page; a text that cannot be expanded raises the expansion's exceptions.
    CBuiltInDelay(const _bstr_t& title, CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                  DWORD seconds, const _bstr_t& message, const VariableIdList* variableIds, IVirtualMemory* dataSet);

    bool WaitsForResponse() const override { return false; }
    // The count-down on the method's thread: returns after the last second or once an answer with
    // result Cancel has arrived (the library then ends the method), raises cancel_exception when
    // the run's end event is set first and CBaseException when a second fails.
    void Execute() override;

    // Set by the library before the page is sent: where the page goes again, the lock under which
    // answers replace the page (taken by every second, so that the two never meet in the page),
    // and the run's end event (may be null).
    void SetUIId(const _bstr_t& uiId) { m_strUIId = uiId.c_str(); }
    void SetAnswerLock(CRITICAL_SECTION* lock) { m_pAnswerLock = lock; }
    void SetRunEndEvent(HANDLE runEnd) { m_hRunEnd = runEnd; }

    // The expanded message, a line feed, the language text of "DELAY_FOR_BUILTIN", a space, the
    // remaining seconds and " s".
    _bstr_t ComposeText(const _bstr_t& message) const;
    // One second, on the timer's thread; false once the count ends. A second that cannot expand
    // the text, write or send the page ends the count as failed.
    bool OnTick();

    DWORD GetElapsed() const { return m_nElapsed; }

private:
    _bstr_t m_strMessage;
    _bstr_t m_strUIId;
    DWORD m_nSeconds;
    DWORD m_nElapsed = 0;
    CRITICAL_SECTION* m_pAnswerLock = nullptr;
    HANDLE m_hRunEnd = nullptr;
    CBaseException m_failure;
};
