// The edit model's receiver of user-interface events: each event calls the operation of its kind
// (double dispatch); true when the event was handled.
#pragma once

class CActionEvent;
class CBitEnumSetEvent;
class CComboBoxSetEvent;
class CCustomDialogRequestEvent;
class CGenericSetEvent;
class COptionSetEvent;
class CStatusAreaEvent;
class CTextDataSetEvent;
class CViewActivatedEvent;
class CViewChangingEvent;
class CViewRequestEvent;

class IUIEventCallback {
public:
    virtual ~IUIEventCallback() = default;
    virtual bool OnAction(CActionEvent* event) = 0;
    virtual bool OnViewActivated(CViewActivatedEvent* event) = 0;
    virtual bool OnViewRequest(CViewRequestEvent* event) = 0;
    virtual bool OnCustomDialogRequest(CCustomDialogRequestEvent* event) = 0;
    virtual bool OnBitEnumSet(CBitEnumSetEvent* event) = 0;
    virtual bool OnComboBoxSet(CComboBoxSetEvent* event) = 0;
    virtual bool OnTextDataSet(CTextDataSetEvent* event) = 0;
    virtual bool OnGenericSet(CGenericSetEvent* event) = 0;
    virtual bool OnOptionSet(COptionSetEvent* event) = 0;
    virtual bool OnStatusAreaEvent(CStatusAreaEvent* event) = 0;
    virtual bool OnViewChanging(CViewChangingEvent* event) = 0;
};
