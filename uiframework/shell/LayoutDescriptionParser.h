// Turns one layout description into the control's screens: the navigation tree from its entries,
// the selection kept across reloads, and one view per GenericView, MethodView and TabbedContainer
// of the application area with its controls and layout manager, registered at the controller under
// its view id. A parser lives for one run.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/TreeView.h"
#include "platform/xml/XmlDom.h"

class IApplicationView;
class IUIController;
class INavigationArea;
class ITextResource;

class CLayoutDescriptionParser {
public:
    virtual ~CLayoutDescriptionParser() = default;
    // parent: the splitter that shows the views; tree: the navigation area's tree-view window.
    void Initialize(HWND parent, IUIController* controller, INavigationArea* navigation, HWND tree,
                    ITextResource* texts);
    // A text that does not load changes nothing. An autoSizeLables text that is no boolean raises
    // "Input format is not valid": the views before it stay registered, the one it is in is
    // destroyed, nothing after it is built.
    void Parse(const _bstr_t& layoutXml);
    // The widest of the labels of the element's direct child elements, measured in the default font
    // of the window's device context; 0 without labels.
    static int MeasureMaxLabelWidth(IXMLDOMNode* element, HWND window);

private:
    // True when the description has at least one entry; the tree is then rebuilt from them.
    bool ParseNavigationArea(IXMLDOMDocument2* document);
    void AddNavigationEntry(IXMLDOMNode* entry, HTREEITEM parent);
    void ParseApplicationArea(IXMLDOMDocument2* document);
    // The new view, or none when its window cannot be made.
    IApplicationView* CreateGenericView(IXMLDOMNode* element, HWND parent);
    IApplicationView* CreateMethodView(IXMLDOMNode* element, HWND parent);
    IApplicationView* CreateTabbedView(IXMLDOMNode* element, HWND parent);
    IApplicationView* CreateTabbedPage(IXMLDOMNode* element, HWND parent);
    template <class View> IApplicationView* CreateScrollingView(IXMLDOMNode* element, HWND parent);

    HWND m_parent = nullptr;
    IUIController* m_controller = nullptr;
    INavigationArea* m_navigation = nullptr;
    HWND m_tree = nullptr;
    ITextResource* m_texts = nullptr;
};

// A decimal id as the layout descriptions write it: read as an unsigned 32-bit number (leading blanks
// and a sign allowed, the leading digits counted, 0 without digits, a number beyond 32 bits
// saturated) and kept as a signed 32-bit value.
int ReadLayoutDecimal(const _bstr_t& text);
