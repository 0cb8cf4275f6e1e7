// Controls of the tests for any element name of a layout description, made by a custom factory of
// the tests: each reads its id, tag, label, size, state and layout values from its element, shows
// a label window and a box window in its view, and records what the view and its layout manager
// do to it. The element name gives the kind: captions, static texts, buttons and custom dialogs
// answer as those classes.
#pragma once

#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/CustomFdtControlFactory.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/FdtControlRoles.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/tests/ShellFakes.h"

#include <memory>
#include <string>
#include <vector>

namespace shelltest {

class FakeControl : public IFdtControl, public ILayoutItem, public IFdtButtonControl, public IFdtCustomDialogControl {
public:
    // The element's attributes: controlId (0 or none: the next automatic id), tag, label, value,
    // width and height (default 200 x 24), state, groupType, columnSpan, shared ("1"); Location's
    // x, y, column and newRow.
    FakeControl(IXMLDOMNode* element, IApplicationView* view, IUIController* controller, CallLog& log);
    ~FakeControl() override;

    // IFdtControl
    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return typeName; }
    long GetControlId() override { return controlId; }
    _bstr_t GetTag() override { return tag; }
    void SetViewId(long id) override { viewId = id; }
    // Records the element; takes its value, label, state and size; true when the size changed.
    bool Update(IXMLDOMNode* controlData) override;
    int GetState() override { return state; }
    bool GetShowInstanceDatasetIcon() override { return showIcon; }
    void SetShowInstanceDatasetIcon(bool show) override { showIcon = show; }
    void UpdateEnableState() override;
    bool IsSharedControl() override { return shared; }
    void Reposition() override { Record("Reposition"); }
    void AttachToView(IApplicationView*) override { Record("AttachToView"); }
    void DetachFromView(HWND parent) override;

    // ILayoutItem
    SIZE GetSize() override { return size; }
    POINT GetPosition() override { return position; }
    void SetPosition(int x, int y) override;
    int GetGroupType() override { return group; }
    bool GetNewRow() override { return newRow; }
    void SetNewRow(bool value) override { newRow = value; }
    int GetColumn() override { return column; }
    void SetColumn(int value) override { column = value; }
    int GetColumnSpan() override { return span; }
    void SetLabelWidth(int width) override;
    FdtControlKind GetControlKind() override { return kind; }

    // IFdtButtonControl, IFdtCustomDialogControl
    void SetEnabled(bool value) override;
    void ActivateDialog() override { Record("ActivateDialog"); }
    void DeactivateDialog() override { Record("DeactivateDialog"); }

    void Record(const std::string& call);

    CallLog& log;
    IApplicationView* view;
    IUIController* controller;
    _bstr_t typeName;
    long controlId = 0;
    _bstr_t tag;
    _bstr_t label;
    _bstr_t value;
    long viewId = -1;
    int state = 0;
    bool showIcon = false;
    bool shared = false;
    bool enabled = true;
    SIZE size{200, 24};
    POINT position{0, 0};
    int group = 0;
    bool newRow = true;
    int column = 0;
    int span = 1;
    // The default label width when the control was made, and the width the manager granted.
    int constructedLabelWidth = 0;
    int grantedLabelWidth = -1;
    FdtControlKind kind = FdtControlKind::Other;
    HWND labelWindow = nullptr;
    HWND boxWindow = nullptr;
    std::vector<std::string> updates;
    // The element of the last update.
    CComPtr<IXMLDOMNode> lastData;
    std::vector<POINT> positions;
    std::vector<int> labelWidths;
    class FakeControlFactory* factory = nullptr;
};

// Makes a FakeControl for every element; keeps no control but remembers them all, in order.
class FakeControlFactory : public ICustomFdtControlFactory {
public:
    explicit FakeControlFactory(CallLog& log) : m_log(log) {}
    ~FakeControlFactory() override;
    IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller) override;

    // The controls made so far that still live (they belong to their views).
    std::vector<FakeControl*> made;
    // The ids of the controls deleted so far.
    std::vector<long> deletedIds;
    // The element name that makes the factory throw.
    std::string throwFor;

private:
    CallLog& m_log;
};

// The control of the id among those the factory made, or null.
FakeControl* FindMade(FakeControlFactory& factory, long controlId);

} // namespace shelltest
