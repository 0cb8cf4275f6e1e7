/*
 * Keeps an ordered list of parameter ids and turns it on request into an XML text that describes
 * the parameters behind them. Adding and removing look the id up and change the list in one locked
 * step, then send the notice after the lock is released; a call that changes nothing sends none.
 * The XML is built from a copy of the list, so parameters are read and texts translated without
 * holding up a change.
 */
#include "DeviceModel/uidescription/ObserveService.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"

#include <algorithm>

namespace {

using dom_calls::Check;

using dom_calls::SetAttribute;

} // namespace

CObserveService::CObserveService(IParameters* parameters, CUIManager* uiManager)
    : m_pParameters(parameters), m_pUIManager(uiManager)
{
}

void CObserveService::AddObservedParameter(LONG parameterId)
{
    {
        // The inner block ends the lock before the notice goes out. The mutex is not recursive, so
        // a control that asked for the list again from within the notice would otherwise lock it
        // twice on one thread.
        std::lock_guard<std::mutex> lock(m_lock);
        if (std::find(m_observed.begin(), m_observed.end(), parameterId) != m_observed.end())
            return;
        m_observed.push_back(parameterId);
    }
    NotifyListChanged();
}

void CObserveService::RemoveObservedParameter(LONG parameterId)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = std::find(m_observed.begin(), m_observed.end(), parameterId);
        if (found == m_observed.end())
            return;
        m_observed.erase(found);
    }
    NotifyListChanged();
}

std::vector<LONG> CObserveService::GetObservedParameters() const
{
    // The returned copy is made before the guard is released, so the caller gets a consistent
    // list.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_observed;
}

void CObserveService::NotifyListChanged()
{
    // Without a UI manager the list still changes, only unannounced.
    if (m_pUIManager)
        m_pUIManager->NotifyAll(kObservedListChanged, _bstr_t(L""));
}

_bstr_t CObserveService::GetObserveUIParams()
{
    try {
        const std::vector<LONG> observed = GetObservedParameters();
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(_bstr_t(L"<ObserveUIParams/>"), true, &g_NullNamespaceManager);
        CComPtr<IXMLDOMNode> rootNode;
        Check(document->selectSingleNode(_bstr_t(L"//ObserveUIParams"), &rootNode));
        if (!rootNode)
            return _bstr_t(L"");
        for (LONG id : observed) {
            // Without parameters or a data set each id is skipped and the answer is the bare root
            // element, not the empty text. Of the ids 5, 9 and 12 with 9 unknown, 5 and 12 are
            // described.
            IVirtualMemory* online = m_pParameters ? m_pParameters->GetDataSet(2) : nullptr;
            CParameterBase* parameter = online ? online->GetParameter(id) : nullptr;
            if (!parameter)
                continue;
            CComPtr<IXMLDOMElement> element;
            Check(document->createElement(_bstr_t(L"Parameter"), &element));
            // Written unsigned: the id -1 reads 4294967295.
            SetAttribute(element, L"parameterID", CConversions::to_string(static_cast<unsigned int>(id)));
            SetAttribute(element, L"name", parameter->GetName());
            SetAttribute(element, L"label", GetLanguageText(parameter->GetLabel()));
            SetAttribute(element, L"unit", parameter->GetUnitText());
            CComPtr<IXMLDOMNode> appended;
            Check(rootNode->appendChild(element, &appended));
        }
        CComBSTR xml;
        Check(document->get_xml(&xml));
        return _bstr_t(xml);
    } catch (...) {
        // Any failure answers the empty text, as the controls expect of a list they cannot get.
        return _bstr_t(L"");
    }
}
