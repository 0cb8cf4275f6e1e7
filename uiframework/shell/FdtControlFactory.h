// The process-wide factory of the controls of a view: one control per element of the layout
// description. The views call it here; the control classes it builds live with the controls.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/Rectangles.h"
#include "platform/xml/XmlDom.h"

class CBitEnumeratorList;
class CChoiceCollection;
class IApplicationView;
class ICustomFdtControlFactory;
class IFdtControl;
class IUIController;

class CFdtControlFactory {
public:
    virtual ~CFdtControlFactory() = default;
    static CFdtControlFactory& GetInstance();
    // A new control owned by the caller, or none: a node that is no element gives none; a name of
    // no own control type goes to the custom factory when there is one. A strict reader's error
    // passes out, and the control under construction is deleted with its windows.
    IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller,
                               ICustomFdtControlFactory* customFactory);

    // Readers of a control description. "Lenient" numbers never fail (leading digits, else 0); the
    // strict ones raise the conversion's error ("Input is empty", "Input format is not valid",
    // "Value is out of range"). "Only 1" flags are true for exactly "1", "not 0" ones false for
    // exactly "0".
    static bool ReadEnabled(IXMLDOMNode* node);
    // Lenient; 0 takes the next automatic id (from 20000, shared with the custom factory).
    static long ReadControlId(IXMLDOMNode* node);
    static _bstr_t ReadLabel(IXMLDOMNode* node);
    static _bstr_t ReadStaticText(IXMLDOMNode* node);
    static _bstr_t ReadUnit(IXMLDOMNode* node);
    static _bstr_t ReadTag(IXMLDOMNode* node);
    static void ReadChoices(IXMLDOMNode* node, CChoiceCollection& choices);
    static POINT ReadLocation(IXMLDOMNode* node);
    static bool ReadNewRow(IXMLDOMNode* node);
    static bool ReadResizingAllowed(IXMLDOMNode* node);
    // Strict, but a column that is no number is column 1.
    static long ReadColumn(IXMLDOMNode* node);
    static _bstr_t ReadImagePath(IXMLDOMNode* node);
    static long ReadResourceId(IXMLDOMNode* node);
    static SIZE ReadImageSize(IXMLDOMNode* node);
    // 0 when absent.
    static unsigned char ReadParameterAlignment(IXMLDOMNode* node);
    static long ReadActionId(IXMLDOMNode* node);
    static void ReadBitEnumerators(IXMLDOMNode* node, CBitEnumeratorList& list);
    static long ReadControlWidth(IXMLDOMNode* node);
    static long ReadControlHeight(IXMLDOMNode* node);
    static long ReadLabelLines(IXMLDOMNode* node);
    static unsigned long ReadHelpContextId(IXMLDOMNode* node);
    static unsigned char ReadResizeLabelWidth(IXMLDOMNode* node);
    static long ReadStringLength(IXMLDOMNode* node);
    static long ReadGroupType(IXMLDOMNode* node);
    static bool ReadEnableIconTooltip(IXMLDOMNode* node);
    static bool ReadAutoSize(IXMLDOMNode* node);
    static bool ReadAutoIncreaseLabelHeight(IXMLDOMNode* node);
    static bool ReadHorizontal(IXMLDOMNode* node);
    static unsigned long ReadItemsEachLine(IXMLDOMNode* node);
    static bool ReadShowInstanceDatasetIcon(IXMLDOMNode* node);
    static long ReadLabelWidth(IXMLDOMNode* node);
    static bool ReadIsPassword(IXMLDOMNode* node);
    static _bstr_t ReadCaptionSize(IXMLDOMNode* node);
    static _bstr_t ReadColumnSpan(IXMLDOMNode* node);
};

namespace uiframework::testing {
// The automatic control id that the next description without one takes.
long NextAutomaticControlId();
} // namespace uiframework::testing
