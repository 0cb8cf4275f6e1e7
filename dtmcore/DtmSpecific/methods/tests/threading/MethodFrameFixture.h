// The transmitter's device methods run as the online control runs them: started by name through
// the DTM's method interaction (the loop and drag-pointer confirmations answered OK by the frame),
// run on the worker against the simulated transmitter, every page answered by a page script through
// the test frame's fake control and the DTM's method response. Page texts are the text keys (a language in which each
// key reads as itself), option lists read as the words the scripts pick by index or, on a device menu's page, press by
// their button.
#pragma once

#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"
#include "dtmcore/DtmSpecific/methods/MethodInitializer.h"
#include "dtmcore/tests/threading/OnlineControlFixture.h"
#include "dtmframework/foundation/AutoLock.h"
#include "tools/testframe/MethodPageScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace methods_test {

using namespace core_test;
using namespace testframe;

// The option lists by key; every other key reads as itself.
inline const std::map<std::wstring, std::wstring>& OptionTexts()
{
    static const std::map<std::wstring, std::wstring> texts{
        {L"guided_setup_menu_options_1_Label", L"Back;Next"},
        {L"guided_setup_menu_options_Close", L"Close"},
        {L"set_real_time_clock_menu_options_1_Label", L"OK;Cancel"},
        {L"END_DV_SIM_OPTIONS", L"End;Keep"},
        {L"meth_simulate_dv_2", L"Pressure;Level;Volume;Temperature"},
        {L"choices_4_20_other_end", L"4 mA;20 mA;Other;End"},
    };
    return texts;
}

inline std::wstring MethodLanguage(const std::vector<std::wstring>& keys)
{
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><texts><languages><language lcid=\"1033\" "
                        L"code=\"en\"/></languages>";
    auto add = [&](const std::wstring& key, const std::wstring& value) {
        text += L"<text key=\"" + key + L"\"><locale code=\"en\">" + value + L"</locale></text>";
    };
    for (const std::wstring& key : keys)
        add(key, key);
    for (const auto& [key, value] : OptionTexts())
        add(key, value);
    return text + L"</texts>";
}

class DeviceMethods : public OnlineControlFixture<CoreAnswering> {
protected:
    DeviceMethods() : OnlineControlFixture(MethodLanguage(Keys())) {}

    static std::vector<std::wstring> Keys()
    {
        return {L"lCancel",           L"lOk", L"lYes", L"lNo", L"lAbort", L"lRetry", L"lContinue", L"lBack",
                L"BUTTON_LABEL_CLOSE"};
    }

    // Starts the method by its name as the online control does, on the control's thread, and
    // waits for its end notification.
    void RunMethod(LONG id)
    {
        m_device.ClearRequests();
        m_log.Clear();
        std::wstring name;
        for (const CMethodInitializer::MethodRow& row : CMethodInitializer::Table())
            if (row.id == id)
                name = row.name;
        ASSERT_FALSE(name.empty()) << id;
        VARIANT_BOOL posted = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Run([&] {
            return m_core.ExecuteMethodRequest(_bstr_t(kOnlineControl), _bstr_t(name.c_str()), &posted);
        }),
                  S_OK);
        ASSERT_EQ(posted, VARIANT_TRUE);
        ASSERT_TRUE(m_script->WaitForEnd(std::chrono::seconds(90))) << m_script->Report();
        ASSERT_TRUE(WorkerIdle());
    }
    // An upload, which leaves the device's data set with an edit buffer beside its values, as the
    // online control finds it afterwards.
    void UploadFirst()
    {
        // The transfer locks the data set through the persistence manager, which asks the
        // logged frame lock.
        m_persistence.Initialize(&m_core, &m_core, &m_core, nullptr, nullptr);
        m_persistence.ResetDirty();
        m_core.m_pTransferPersistence = &m_persistence;
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_core.UploadRequest(_bstr_t(L"up"), _bstr_t(L""), &result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_TRUE(m_log.WaitFor(L"uploadFinished up 1"));
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"uploaded"))));
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished uploaded"));
        ASSERT_NE(DeviceDataSet()->GetBuffer(true), DeviceDataSet()->GetBuffer(false)) << "no edit buffer";
    }
    // The confirmations the frame was asked for during the last run.
    std::vector<std::wstring> Confirmations() const { return m_log.With(L"dialog "); }
    bool WorkerIdle() { return OnlineControlFixture::WorkerIdle(3000); }

    // Sets a value of the device's data set as the user's edit on a page would.
    void Edit(LONG id, const std::wstring& text)
    {
        CAutoLock lock(DeviceDataSet()->GetLock());
        _bstr_t reason;
        EXPECT_TRUE(DeviceDataSet()->GetPrimitiveParameter(id)->SetFromEngineeringValue(_bstr_t(text.c_str()), reason))
            << id << L" " << text << L": " << reason.wstr();
    }
    void EditRaw(LONG id, BYTE value)
    {
        CAutoLock lock(DeviceDataSet()->GetLock());
        DeviceDataSet()->GetPrimitiveParameter(id)->GetValueWrapper()->SetUInt8(value);
    }

    // The requests of the command, as hexadecimal request data, in order.
    std::vector<std::wstring> Sent(int command) const
    {
        std::vector<std::wstring> sent;
        for (const simhart::SimRequest& request : m_device.Requests())
            if (request.command == command)
                sent.push_back(request.requestHex);
        return sent;
    }
    std::vector<int> Commands() const
    {
        std::vector<int> commands;
        for (const simhart::SimRequest& request : m_device.Requests())
            commands.push_back(request.command);
        return commands;
    }
    // The text of every page in arrival order.
    std::vector<std::wstring> PageTexts() const
    {
        std::vector<std::wstring> texts;
        for (const std::wstring& page : m_script->Pages())
            texts.push_back(ReadMethodPage(page).text);
        return texts;
    }
    bool Shown(const std::wstring& text) const
    {
        for (const std::wstring& shown : PageTexts())
            if (shown.find(text) != std::wstring::npos)
                return true;
        return false;
    }

    // Steps of a script.
    static PageStep Ok() { return PageStep::Answer(L"").WithTag(L"ok"); }
    static PageStep Select(int index)
    {
        return PageStep::Answer(L"").WithTag(L"user_selection").Value(L"user_selection", std::to_wstring(index));
    }
    static PageStep Enter(LONG id, const std::wstring& text)
    {
        return PageStep::Answer(L"").WithTag(std::to_wstring(id)).Value(std::to_wstring(id), text);
    }
    // A device menu's page: the values entered on it (parameter id, text as the user types it),
    // then its option button pressed.
    static PageStep Menu(const std::wstring& option, const std::vector<std::pair<LONG, std::wstring>>& values = {})
    {
        PageStep step = PageStep::Answer(L"", option).WithTag(option);
        for (const auto& [id, text] : values)
            step.Value(std::to_wstring(id), text);
        return step;
    }
    // The ids of the device menus shown, in order: the pages with a view of a menu.
    std::vector<LONG> MenusShown() const
    {
        std::vector<LONG> menus;
        for (const std::wstring& page : m_script->Pages()) {
            const std::wstring view = ReadMethodPage(page).viewId;
            if (!view.empty() && view.find_first_not_of(L"0123456789") == std::wstring::npos && view.size() == 7)
                menus.push_back(std::stol(view));
        }
        return menus;
    }
    static PageStep Cancel() { return PageStep::Cancel(L""); }
    // The clock dialog's answer: the option pressed with the 2nd of January 2000, midnight.
    static PageStep ClockAnswer(const wchar_t* option)
    {
        return Menu(option)
            .WithResponseAttribute(L"year", L"2000")
            .WithResponseAttribute(L"month", L"1")
            .WithResponseAttribute(L"day", L"2")
            .WithResponseAttribute(L"hour", L"0")
            .WithResponseAttribute(L"minute", L"0")
            .WithResponseAttribute(L"second", L"0");
    }
};

} // namespace methods_test
