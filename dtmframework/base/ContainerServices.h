// The frame application's container services as the DTM's services reach them.
#pragma once

#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/com/Unknown.h"
#include "platform/fdt/DtmInterfaces.h"
#include "platform/fdt/FrameInterfaces.h"

#include <vector>

class IContainerServices {
public:
    virtual ~IContainerServices() = default;
    // Asks the frame to open the control of the function call; false when it did not.
    virtual bool OpenActiveXRequest(const _bstr_t& /*functionCall*/) { return false; }
    // Asks the frame to close the control of the invoke id, at once or through the decoupler.
    virtual bool CloseActiveXRequest(const _bstr_t& /*invokeId*/, bool /*decoupled*/) { return false; }
    // The frame's data-set lock: true only when the frame granted (or accepted) it; never raise.
    virtual bool LockDataSet() { return false; }
    virtual bool UnlockDataSet() { return false; }
    // The frame's DTM of the system tag, null when there is none; never raises. Every DTM
    // obtained here is given back with ReleaseDTMForSystemTag.
    virtual void GetDTMForSystemTag(CComPtr<IDtm>& result, const _bstr_t& /*systemTag*/) { result = nullptr; }
    virtual bool ReleaseDTMForSystemTag(const _bstr_t& /*systemTag*/) { return false; }
    // Whether the DTM of the system tag requires the protocol (compared ignoring case); never raises.
    virtual bool IsProtocolRequired(const _bstr_t& /*systemTag*/, const _bstr_t& /*protocolId*/) { return false; }
    // Appends the system tags of the frame's child nodes below the channel path; never raises.
    virtual void GetLinkedDTMs(const _bstr_t& /*systemTag*/, const _bstr_t& /*channelPath*/,
                               std::vector<_bstr_t>& /*tags*/)
    {
    }
    // Shows the FDT user message document through the frame's dialog service; the answer is the
    // frame's answer document, empty when the dialog was not shown. Never raises.
    virtual void UserDialog(_bstr_t& answer, const _bstr_t& /*userMessage*/) { answer = _bstr_t(L""); }
    // The frame's container, fetched for the calling thread; null before IDtm::Environment.
    virtual CComPtr<IFdtContainer> GetFdtContainer() { return nullptr; }
    // The topology below one of the DTM's own channels, named as in its channel collection. These
    // raise framework exceptions: 540 without the frame's topology, 582 for an unknown channel,
    // 583 when the frame refuses.
    // Appends the system tags of the DTMs below the channel.
    virtual void GetChildren(const _bstr_t& /*channelName*/, std::vector<_bstr_t>& /*tags*/) { NoTopology(); }
    virtual void DeleteChild(const _bstr_t& /*channelName*/, const _bstr_t& /*child*/) { NoTopology(); }
    // The frame's answer, never empty.
    virtual _bstr_t CreateChild(const _bstr_t& /*channelName*/, const _bstr_t& /*childDescription*/) { NoTopology(); }
    // Shows an FDT user message document through the frame's dialog service and answers the
    // pressed button (the default-button numbering of CUserDialog).
    virtual LONG ShowUserMessage(const _bstr_t& userMessage) = 0;

private:
    // What container services without a frame topology answer.
    [[noreturn]] static void NoTopology()
    {
        throw CBaseException(FRAMEWORK_LOCATION(L"IContainerServices"), 540, L"IFdtTopology");
    }
};
