// The device model of this transmitter with all its tables (parameters, commands, menus) against the
// simulated transmitter, with recording doubles for the frame, the controls and the logger.
#pragma once

#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/services/tests/ChannelDoubles.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "tools/simhart/PeltoDeviceImage.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelto_test {

// The model is started with these two ProgIDs, so notes to a single control can be looked up under
// them.
constexpr const wchar_t* kOfflineControl = L"PELTOOffline.UICtrl";
constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";

// The notifications each control receives, by its ProgID.
class RecordingControls : public CUIManager {
public:
    // The defaulted comparison covers all three fields, so a test can compare whole notes or lists
    // of them.
    struct Note {
        std::wstring target;
        LONG code;
        std::wstring text;
        bool operator==(const Note&) const = default;
    };
    void NotifyControl(const _bstr_t& target, LONG code, const _bstr_t& text) override
    {
        // The lock allows notes to arrive from a thread other than the one that reads them.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.push_back({target.wstr(), code, text.wstr()});
    }
    void NotifyAll(LONG code, const _bstr_t& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The star marks a note to all controls; Received matches it for whatever target is asked.
        m_notes.push_back({L"*", code, text.wstr()});
    }
    // Answers true although no control exists, so code that asks first still sends its notes here.
    bool HasControls() override { return true; }
    std::vector<Note> Notes() const
    {
        // Returns a copy made under the lock, so the caller can walk the notes while new ones
        // arrive.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notes;
    }
    // What the control received (notifications to all controls included), as "code text".
    std::vector<std::wstring> Received(const std::wstring& target) const
    {
        std::vector<std::wstring> received;
        // Works on the copy from Notes and takes no lock itself: the mutex is not recursive, and
        // holding it around that call would block for good. A note with code 5 and text 40 becomes
        // "5 40".
        for (const Note& note : Notes()) {
            if (note.target == target || note.target == L"*") {
                received.push_back(std::to_wstring(note.code) + L" " + note.text);
            }
        }
        return received;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.clear();
    }

private:
    // Mutable because the const method Notes has to lock it.
    mutable std::mutex m_mutex;
    std::vector<Note> m_notes;
};

// The device model as the core starts it (menu mode), in a fixture of the test's own.
template <class Model = CZelkPeltoDeviceModel> class PeltoDeviceModelBench {
public:
    PeltoDeviceModelBench()
    {
        // A sleep moves the manual clock forward, so waits in the tested code need not take real
        // time.
        m_clock->SetSleepAdvancesClock(true);
        services_test::AddServiceTexts();
        // The simulated device must have its answers before Start, since the start-up may already
        // send requests.
        m_image.InstallOn(m_device);
    }

    // The start-up; whatever it throws goes to the caller.
    void Start()
    {
        // The model gets the address of an int in place of a CDTMBase. It serves as a non-null
        // pointer and must never be dereferenced as that class.
        m_model.InitializeFromBundle(
            reinterpret_cast<CDTMBase*>(&m_dtmBaseStandIn),
            std::make_unique<CHartBaseLibraryInterfaces>(&m_frame, &m_ui, L"/nowhere/", nullptr, &m_container, nullptr,
                                                         &m_frame, &m_persistence, &m_device),
            &m_channels, CDeviceModelBase::kMenuBuildingUIService, kOfflineControl, kOnlineControl);
        // Drops the requests of the start-up, so a test sees those it caused itself. When the
        // start-up throws, they stay recorded.
        m_device.ClearRequests();
    }

    IVirtualMemory* DataSet(LONG id) { return m_model.GetParameters()->GetDataSet(id); }
    CPrimitiveParameter* Parameter(LONG dataSet, LONG id) { return DataSet(dataSet)->GetPrimitiveParameter(id); }
    std::wstring Value(LONG dataSet, LONG id) { return Parameter(dataSet, id)->GetEngineeringValue().wstr(); }
    // Gives null when the UI service is of another class; the same holds for Operations.
    CMenuBuilder* MenuBuilder() { return dynamic_cast<CMenuBuilder*>(m_model.GetUIService()); }
    COperations* Operations() { return dynamic_cast<COperations*>(m_model.GetOperations()); }

    // The clock and its scope come first, so they are in place before the other members are built
    // and remain until those are destroyed.
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(5000);
    platform::ScopedClockForTesting m_useClock{m_clock};
    services_test::CapturingLogger m_logger;
    services_test::RecordingFrame m_frame;
    RecordingControls m_ui;
    services_test::ScriptedContainer m_container;
    services_test::RecordingPersistenceManager m_persistence;
    services_test::RecordingChannels m_channels;
    simhart::CSimulatedHartDevice m_device;
    simhart::CPeltoDeviceImage m_image;
    int m_dtmBaseStandIn = 0;
    // Declared last and so destroyed first, because it was given pointers to the doubles above.
    Model m_model;
};

} // namespace pelto_test
