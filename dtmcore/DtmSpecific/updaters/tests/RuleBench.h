// Test support for the update rules: the online and the offline data set filled with the device's
// parameter definition inside one parameter set (the offline one with a working copy, as the
// device model has them), a user-interface manager that records what the controls receive, a
// method layer with the methods the rules change, and a menu builder with a small menu of the
// tests that holds the entries the rules show, hide and write.
#pragma once

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"
#include "dtmcore/DtmSpecific/updaters/RuleSupport.h"
#include "dtmframework/base/LanguageSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rules_test {

inline constexpr const wchar_t* kOnline = L"ZELK_HART_PELTO_Online.UICtrl";
inline constexpr const wchar_t* kOffline = L"PELTOOffline.UICtrl";

// A method that keeps the label and the enabled flag the rules give it.
class LabelledMethod : public model_test::ScriptedMethod {
public:
    LabelledMethod(LONG id, const wchar_t* name) : ScriptedMethod(id, name) {}
    void SetLabel(const _bstr_t& text) override { label = text.wstr(); }
    void SetEnabled(bool flag) override { enabled = flag; }
};

class MethodLayer : public model_test::RecordingOperations {
public:
    MethodLayer()
    {
        for (LONG id : {20008L, 20025L, 20028L, 20029L}) {
            methods[id] = std::make_unique<LabelledMethod>(id, L"method");
            methods[id]->label = L"initial";
        }
    }
    IMethod* GetMethod(MethodId id) const override
    {
        const auto found = methods.find(id);
        return found != methods.end() ? found->second.get() : nullptr;
    }
    LabelledMethod& Method(LONG id) { return *methods.at(id); }
    std::map<LONG, std::unique_ptr<LabelledMethod>> methods;
};

// The entries of one device variable (1006000 to 1006017) and the linearisation note (1006044).
inline constexpr LONG kFirstVariableEntry = 1006000;
inline constexpr LONG kLastVariableEntry = 1006017;
inline constexpr LONG kLinModeNote = 1006044;

struct RuleBench {
    explicit RuleBench(bool withMenus = true)
        : online(nullptr, &services, L"OnlineParameters", true),
          offline(nullptr, &services, L"OfflineParameters", false)
    {
        GetLanguageSupport().AddText(L"COLLECTION_PARAMETER_NOT_FOUND", L"Member not found");
        GetLanguageSupport().AddText(L"GUIDED_SETUP_LINMODE_NOTE", L"Enter the points of the vessel; %s stays");
        CStandardHartParameterInitializer(&online, &services, &operations).Initialize();
        CParameterInitializerCustom(&online, &services, &operations).Initialize();
        CStandardHartParameterInitializer(&offline, nullptr, &operations).Initialize();
        CParameterInitializerCustom(&offline, nullptr, &operations).Initialize();
        parameters.AddDataSet(&offline, DATA_SET_OFFLINE);
        parameters.AddDataSet(&online, DATA_SET_ONLINE);
        online.SetNotificationSink(&ui);
        online.AddNotificationTarget(kOnline);
        offline.SetNotificationSink(&ui);
        offline.AddNotificationTarget(kOffline);
        offline.GetBufferAdministration()->CreateWorkingCopy();
        if (withMenus) {
            BuildMenus();
        }
        ui.notes.clear();
    }

    // The small menu of the tests, handed to both data sets as the device model does once its
    // menus are built; its entries are then shared with the other benches' equal ones.
    void BuildMenus()
    {
        UIServiceCollaborators collaborators;
        collaborators.parameters = &parameters;
        collaborators.commonServices = &services;
        collaborators.operations = &operations;
        menus = std::make_unique<CMenuBuilder>(collaborators);
        menus->BeginLayout(kOnline, false);
        menus->BeginMenu(1005104, L"process_values", L"process_values", true, -1);
        for (LONG id = kFirstVariableEntry; id <= kLastVariableEntry; ++id) {
            menus->AddStaticTextWithId(id, L"", true);
        }
        menus->AddStaticTextWithId(kLinModeNote, L"", true);
        menus->EndMenu();
        online.SetMenuBuilder(menus.get());
        offline.SetMenuBuilder(menus.get());
        menus->ShareEntries();
    }

    CVirtualMemory& DataSet(bool isOnline) { return isOnline ? online : offline; }
    CValueWrapper& Value(CVirtualMemory& dataSet, LONG id)
    {
        return *dataSet.GetPrimitiveParameter(id)->GetValueWrapper();
    }
    // Sets an input without running its rules.
    template <typename Set> void Quietly(CVirtualMemory& dataSet, LONG id, Set set)
    {
        CPrimitiveParameter* parameter = dataSet.GetPrimitiveParameter(id);
        parameter->SetUpdatersEnabled(false);
        set(*parameter->GetValueWrapper());
        parameter->SetUpdatersEnabled(true);
    }
    void QuietUInt8(CVirtualMemory& dataSet, LONG id, BYTE value)
    {
        Quietly(dataSet, id, [value](CValueWrapper& wrapper) { wrapper.SetUInt8(value); });
    }
    void QuietFloat(CVirtualMemory& dataSet, LONG id, float value)
    {
        Quietly(dataSet, id, [value](CValueWrapper& wrapper) { wrapper.SetFloat(value); });
    }
    template <class T> T& Get(CVirtualMemory& dataSet, LONG id) { return dynamic_cast<T&>(*dataSet.GetParameter(id)); }
    const MenuEntry& Entry(LONG id) { return *menus->FindEntry(id); }
    // The notifications one control received.
    std::vector<model_test::UINotification> NotesTo(const wchar_t* target) const
    {
        std::vector<model_test::UINotification> found;
        for (const auto& note : ui.notes) {
            if (note.target == target) {
                found.push_back(note);
            }
        }
        return found;
    }
    bool Received(const wchar_t* target, LONG code, const std::wstring& text) const
    {
        for (const auto& note : NotesTo(target)) {
            if (note.code == code && note.text == text) {
                return true;
            }
        }
        return false;
    }

    model_test::TestCommonServices services;
    model_test::RecordingUIManager ui;
    MethodLayer operations;
    CVirtualMemory online;
    CVirtualMemory offline;
    CParameters parameters;
    std::unique_ptr<CMenuBuilder> menus;
};

} // namespace rules_test
