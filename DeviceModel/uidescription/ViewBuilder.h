// The builder of the ViewData element: one ControlData element for every control of a view, made
// from the view of a layout description or from a list of controls that the control sends, with
// small ControlData elements for the buttons of device methods.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/xml/XmlDom.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class IMethod;
class IOperations;
class IParameterDescriptionBuilder;
class IVirtualMemory;

class IViewBuilder {
public:
    virtual ~IViewBuilder() = default;
    // The ViewData (with preEditActionFlag) of the controls of a ListOfControls text.
    virtual _bstr_t GetViewDataForControls(LONG viewId, const _bstr_t& controlList) = 0;
    // The preEditActionFlag of that ViewData alone, with no ControlData built.
    virtual bool HasPreEditAction(const _bstr_t& controlList) = 0;
    // The ViewData of the GenericView of the layout whose viewId is the view id.
    virtual _bstr_t GetViewData(const _bstr_t& layout, LONG viewId) = 0;
    // The data set of the next requests, also handed to the ControlData builder; not owned.
    virtual void SetDataSet(IVirtualMemory* dataSet) = 0;
    // The builder of ordinary parameter controls; not owned.
    virtual void SetParameterDescriptionBuilder(IParameterDescriptionBuilder* builder) = 0;
};

// Every answer is made for its own request: a request that fails answers "<ViewData />" and
// leaves a log record, never a part of its own answer nor the answer of an earlier request. The
// builder keeps no lock: its owner serialises the requests (CUIServiceBase).
class CViewBuilder : public IViewBuilder {
public:
    // The ControlData builder is set to the data set; the offline builder keeps its own.
    CViewBuilder(IParameterDescriptionBuilder* builder, IVirtualMemory* dataSet, IOperations* operations,
                 IParameterDescriptionBuilder* offlineBuilder);
    CViewBuilder(const CViewBuilder&) = delete;
    CViewBuilder& operator=(const CViewBuilder&) = delete;
    ~CViewBuilder() override = default;

    _bstr_t GetViewDataForControls(LONG viewId, const _bstr_t& controlList) override;
    bool HasPreEditAction(const _bstr_t& controlList) override;
    _bstr_t GetViewData(const _bstr_t& layout, LONG viewId) override;
    void SetDataSet(IVirtualMemory* dataSet) override;
    void SetParameterDescriptionBuilder(IParameterDescriptionBuilder* builder) override { m_pBuilder = builder; }

    IVirtualMemory* GetDataSet() const { return m_pDataSet; }
    // How many control list texts the builder has read so far.
    std::size_t GetControlListsRead() const { return m_controlListsRead; }
    IParameterDescriptionBuilder* GetParameterDescriptionBuilder() const { return m_pBuilder; }

private:
    // A control of a ListOfControls text: its tag and its instance flag as written.
    struct ListedControl {
        _bstr_t tag;
        _bstr_t showInstance;
    };

    // The controls of the list; the list of the last request is not read again (the view data
    // and the pre-edit flag of one refresh ask for the same list). A list that does not load
    // raises and is not kept.
    const std::vector<ListedControl>& ReadControlList(const _bstr_t& controlList);
    // Appends the ControlData of the button of the method (throws for none) that the tag names.
    static void AppendMethodButton(IXMLDOMElement* viewData, IMethod* method, const _bstr_t& tag);
    // Whether the tag names a device method of the method layer.
    bool IsMethod(const _bstr_t& tag) const;
    // The parameter id of a tag: an unsigned decimal number (a negative id as its two's
    // complement) turned back into the signed id; throws for any other text.
    static LONG ParameterIdOfTag(const _bstr_t& tag);
    // Whether the parameter of the data set has a pre-edit action.
    bool PreEditActionOf(LONG parameterId) const;

    IVirtualMemory* m_pDataSet;
    IParameterDescriptionBuilder* m_pBuilder;
    IParameterDescriptionBuilder* m_pOfflineBuilder;
    IOperations* m_pOperations;
    std::optional<std::wstring> m_listText;
    std::vector<ListedControl> m_listedControls;
    std::size_t m_controlListsRead = 0;
};
