// The notifications of a running method to its user interface, through the UI manager of the
// environment's framework bundle: 5000 carries a method page, 5001 reports the end of a run.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class CMethodEnvironment;
class CUIManager;

constexpr LONG NOTIFICATION_METHOD_PAGE = 5000;
constexpr LONG NOTIFICATION_METHOD_END = 5001;

// The UI manager of the environment; null when there is none.
CUIManager* MethodUIManager(CMethodEnvironment* environment);
// To the control of the UI id, or to every control for an empty UI id. Nothing without UI manager.
void NotifyMethodUI(CMethodEnvironment* environment, const _bstr_t& uiId, LONG code, const _bstr_t& text);
