// A menu builder that records the calls of the menu initializer.
#pragma once

#include "DeviceModel/uidescription/MenuBuilder.h"

#include <gmock/gmock.h>

namespace menus_test {

// Stands in for a menu builder in tests, so that the code driving it can be checked call by call
// without building menus. Each interface method is a gmock method: a call is matched against the
// expectations a test has set and does nothing else by default. The two matchers below the class
// go into those expectations where an argument is a text or an index path. Calls are checked for
// order only when the test asks for it, for example with InSequence.
class MockMenuBuilder : public IMenuBuilder {
public:
    // The override specifier ties this signature to the interface, so a changed parameter list
    // there stops the build here instead of leaving a mock that is never called.
    MOCK_METHOD(void, BeginLayout, (const _bstr_t& progId, bool hideNavigation), (override));
    MOCK_METHOD(void, AddParameter,
                (LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId, LONG controlWidth,
                 bool showInstanceDatasetIcon),
                (override));
    // The entry id comes before the parameter id and both are LONG, so an expectation with the two
    // swapped still compiles and simply fails to match.
    MOCK_METHOD(void, AddParameterWithId,
                (LONG entryId, LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                 LONG controlWidth, bool showInstanceDatasetIcon),
                (override));
    MOCK_METHOD(void, AddGaugeParameter,
                (LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId, LONG controlWidth,
                 bool showInstanceDatasetIcon),
                (override));
    MOCK_METHOD(void, AddCustomDialog, (LONG dialogId), (override));
    MOCK_METHOD(void, AddFloatBar, (LONG parameterId, bool horizontalBar, bool visible, bool showInstanceDatasetIcon),
                (override));
    MOCK_METHOD(void, AddMethod, (const _bstr_t& methodName, bool visible), (override));
    MOCK_METHOD(void, AddMethodWithId, (LONG entryId, const _bstr_t& methodName, bool visible, bool readOnly),
                (override));
    MOCK_METHOD(void, AddCaption, (const _bstr_t& label, bool visible), (override));
    // Here the size stands between the label and the visible flag, unlike in the variant without
    // an id; a bool passed in its place converts silently to LONG.
    MOCK_METHOD(void, AddCaptionWithId, (LONG entryId, const _bstr_t& label, LONG size, bool visible), (override));
    MOCK_METHOD(void, AddTwoColumnCaption, (LONG entryId, const _bstr_t& label, LONG size, bool visible), (override));
    MOCK_METHOD(void, AddStaticText, (const _bstr_t& label, bool visible), (override));
    MOCK_METHOD(void, AddStaticTextWithId, (LONG entryId, const _bstr_t& label, bool visible), (override));
    MOCK_METHOD(void, AddStaticEdit, (LONG entryId, const _bstr_t& text, bool visible), (override));
    MOCK_METHOD(void, AddReferencedParameter,
                (LONG referenceArrayId, const IndexPath& indexPath, bool visible, bool readOnly,
                 bool showInstanceDatasetIcon),
                (override));
    MOCK_METHOD(void, AddUserMask, (DWORD mask), (override));
    MOCK_METHOD(void, BeginMenu,
                (LONG menuId, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId), (override));
    // Label comes first and name second, the reverse of BeginMenu. Both are _bstr_t, so the
    // compiler can't notice a swap; the tab container and tab page pairs differ in the same way.
    MOCK_METHOD(void, BeginMenuAutoId, (const _bstr_t& label, const _bstr_t& name, bool visible), (override));
    MOCK_METHOD(void, BeginTabContainer,
                (LONG id, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId), (override));
    MOCK_METHOD(void, BeginTabContainerAutoId, (const _bstr_t& label, const _bstr_t& name, bool visible), (override));
    MOCK_METHOD(void, BeginTabPage,
                (LONG id, const _bstr_t& name, const _bstr_t& label, bool visible, LONG helpContextId), (override));
    MOCK_METHOD(void, BeginTabPageAutoId, (const _bstr_t& label, const _bstr_t& name, bool visible), (override));
    MOCK_METHOD(void, EndTabPage, (), (override));
    MOCK_METHOD(void, EndMenu, (), (override));
    // Without an action set by the test, gmock returns a null pointer here, as it does for the
    // other lookups that return pointers.
    MOCK_METHOD(IMenuItem*, FindMenuItem, (LONG itemId), (override));
    MOCK_METHOD(IMenuItem*, FindMenuItemByName, (DWORD userMask, const _bstr_t& progId, const _bstr_t& name),
                (override));
    MOCK_METHOD(CPrimitiveParameter*, GetPrimitiveParameter, (LONG dataSetId, LONG parameterId), (override));
    MOCK_METHOD(void, AddImage, (const _bstr_t& imagePath), (override));
    MOCK_METHOD(void, AddImageWithId, (LONG entryId, const _bstr_t& imagePath), (override));
    MOCK_METHOD(void, NextColumn, (), (override));
    MOCK_METHOD(void, NextColumnWithId, (LONG entryId), (override));
    MOCK_METHOD(void, NewRow, (), (override));
    MOCK_METHOD(void, SetVerticalDivider, (bool divider), (override));
    // The const in the specifier list is part of the signature; without it the method would not
    // override the const one of the interface.
    MOCK_METHOD(const MenuEntry*, FindEntry, (LONG id), (const, override));
    MOCK_METHOD(MenuEntry*, EditEntry, (LONG id), (override));
    // Returns false unless the test sets another result.
    MOCK_METHOD(bool, SetEntryText, (LONG id, const _bstr_t& text), (override));
    MOCK_METHOD(void, AddHiddenParameter,
                (LONG parameterId, bool visible, bool readOnly, bool autoSize, LONG helpContextId, LONG controlWidth,
                 bool showInstanceDatasetIcon),
                (override));
    MOCK_METHOD(void, AddParameterBit,
                (LONG parameterId, DWORD bitMask, bool visible, bool readOnly, bool autoSize, LONG helpContextId,
                 LONG controlWidth, bool showInstanceDatasetIcon),
                (override));
    MOCK_METHOD(void, AddParameterBitWithId,
                (LONG entryId, LONG parameterId, DWORD bitMask, bool visible, bool readOnly, bool autoSize,
                 LONG helpContextId, LONG controlWidth, bool showInstanceDatasetIcon),
                (override));
    MOCK_METHOD(void, AddTwoColumnCaptionWithSpan,
                (LONG entryId, const _bstr_t& label, BYTE columnSpan, LONG size, bool visible), (override));
};

// A text argument equal to the text.
MATCHER_P(Text, text, "")
{
    // Both sides become std::wstring, so the characters are compared and not the pointers; the
    // whole text must agree, including case and spaces.
    return arg.wstr() == std::wstring(text);
}

// An index path of literal steps with these values.
MATCHER_P3(LiteralPath, first, second, third, "")
{
    // The size is tested first, so the short-circuit keeps the indexing within the path.
    // LiteralPath(1, 0, 2) accepts the steps 1, 0, 2 but rejects 1, 0 as well as the same three
    // values when one step has a nonzero m_fromParameter.
    return arg.size() == 3 && arg[0].m_value == first && arg[1].m_value == second && arg[2].m_value == third &&
           arg[0].m_fromParameter == 0 && arg[1].m_fromParameter == 0 && arg[2].m_fromParameter == 0;
}

} // namespace menus_test
