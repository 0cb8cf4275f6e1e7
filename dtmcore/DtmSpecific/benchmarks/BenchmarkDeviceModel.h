// The device model of this transmitter as the benchmarks start it: the DTM's own UI manager and
// persistence manager (no controls registered, nothing bound), the process logger at its default
// thresholds, and a frame side that only takes the events. The HART access object is the caller's.
#pragma once

#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "platform/com/Apartment.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

// Takes the frame's events and answers every user message with OK; counts the errors.
class QuietFrame : public IDTMNotification, public IDTMStatus, public IContainerServices {
public:
    void SignalError(const _bstr_t&) override { ++m_errors; }
    void SignalProgress(const _bstr_t&, SHORT, bool) override {}
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}
    LONG ShowUserMessage(const _bstr_t&) override { return CUserDialog::ResultOk; }
    int m_errors = 0;
};

// The frame side and the framework objects one device model borrows.
class DeviceModelHost {
public:
    // Starts a device model over the HART access object; aborts when the start-up fails, since a
    // figure measured over a broken model means nothing.
    std::unique_ptr<CZelkPeltoDeviceModel> Start(CHartAccessSynchron* access)
    {
        auto model = std::make_unique<CZelkPeltoDeviceModel>();
        try {
            model->InitializeFromBundle(
                reinterpret_cast<CDTMBase*>(&m_dtmBaseStandIn),
                std::make_unique<CHartBaseLibraryInterfaces>(&m_frame, &m_ui, L"./", nullptr, &m_frame, nullptr,
                                                             &m_frame, &m_persistence, access),
                nullptr, CDeviceModelBase::kMenuBuildingUIService, kOfflineUICtrlProgId, kOnlineUICtrlProgId);
        } catch (...) {
            std::fprintf(stderr, "the device model did not start\n");
            std::abort();
        }
        if (m_frame.m_errors != 0) {
            std::fprintf(stderr, "the device model reported %d errors at its start-up\n", m_frame.m_errors);
            std::abort();
        }
        return model;
    }

    QuietFrame m_frame;
    CUIManager m_ui;
    CPersistenceManager m_persistence;

private:
    // The device model only hands the DTM base on; it never calls it.
    int m_dtmBaseStandIn = 0;
};

} // namespace bench
