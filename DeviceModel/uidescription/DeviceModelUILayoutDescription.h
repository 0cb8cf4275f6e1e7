// The layout writer of method pages: the framework's layout-description writer with the method
// view and the date picker, numeric field and HART time picker controls, and the control that
// shows one device parameter on a page.
#pragma once

#include "dtmframework/base/UILayoutDescription.h"

class CPrimitiveParameter;

// 1 gives "DummyLayout"; 0 and every other value "SingleColumnLayout".
using MethodViewLayoutKind = LONG;

class CDeviceModelUILayoutDescription : public CUILayoutDescription {
public:
    // Works on the page's document (the caller keeps it); finds or creates the root.
    explicit CDeviceModelUILayoutDescription(IXMLDOMDocument* document);
    ~CDeviceModelUILayoutDescription() override;
    CDeviceModelUILayoutDescription(const CDeviceModelUILayoutDescription&) = delete;
    CDeviceModelUILayoutDescription& operator=(const CDeviceModelUILayoutDescription&) = delete;

    // A MethodView as the last child of the ApplicationArea; it becomes the current container.
    CComPtr<IXMLDOMElement> BuildMethodView(ULONG viewId, MethodViewLayoutKind layout, bool autoSizeLabels,
                                            ULONG helpContextId);
    // Controls appended to the current container; each becomes the current control. A DOM
    // failure, or no current container, raises a COM error.
    CComPtr<IXMLDOMElement> AddDatePickerControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label);
    CComPtr<IXMLDOMElement> AddNumericControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label);
    CComPtr<IXMLDOMElement> AddHartTimePickerControl(LONG controlId, const _bstr_t& tag, const _bstr_t& label);
};

// Writes the control that shows the parameter into the writer's current container: the tag is
// the id written unsigned, the label the given text or else the parameter's translated label.
// Value types without a control, and string types of a parameter that is no string parameter,
// write nothing. Failures reach the caller.
void BuildParameterControlForMethodPage(const _bstr_t& label, CPrimitiveParameter& parameter,
                                        CDeviceModelUILayoutDescription& writer, ULONG controlId,
                                        bool resizeLabelWidth);
