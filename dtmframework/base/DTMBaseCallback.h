// The customization interface through which the DTM base and its documents ask the
// device-specific DTM, the creation of the DTM's channel collection, the DTM base's
// administration of its channels and the callbacks of the message decoupler. The base's own
// implementations of the hooks do nothing, answer false or, for the tag, "_tag_not_available".
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"
#include "platform/fdt/ChannelInterfaces.h"
#include "platform/win32/Messages.h"
#include "platform/xml/XmlDom.h"

#include <stdexcept>

class CDeviceType;
class CDTMInformationDocument;
class CDTMParameterDocument;

class IDTMBaseCallback {
public:
    virtual ~IDTMBaseCallback() = default;
    // The decimal LCID text of the DTM's new language.
    virtual void Callback_SetLanguage(const _bstr_t& /*languageId*/) {}
    // True when the device-specific DTM accepts the device type.
    virtual bool Callback_IsDeviceTypeSupported(CDeviceType* /*deviceType*/) { return false; }
    virtual _bstr_t Callback_GetVersionInfo() { return _bstr_t(L""); }
    // Adds the supported device types to the DTM information document under construction.
    virtual void Callback_FillDeviceTypes(CDTMInformationDocument* /*document*/) {}
    // A whole DTM information document, or the empty text to have it built.
    virtual _bstr_t Callback_GetDTMInformation() { return _bstr_t(L""); }
    virtual void Callback_GetClassID(GUID* classId)
    {
        if (classId)
            *classId = GUID_NULL;
    }
    // The first step of the DTM base's initialisation: the logger's configuration.
    virtual void Callback_LogConfiguration() {}
    // Builds the device model for the device type and registers its persistent components.
    virtual void Callback_DeviceTypeSet(CDeviceType* /*deviceType*/) {}
    // Must not throw: every record of the base asks it for its source.
    virtual _bstr_t Callback_GetTag() { return _bstr_t(L"_tag_not_available"); }
    // False (or an exception) makes the base drop the frame's communication again.
    virtual bool Callback_SetCommunication() { return true; }
    // eventFollowsLater (preset false): true when the device-specific code raises the event itself.
    virtual bool Callback_PrepareToReleaseCommunication(bool& /*eventFollowsLater*/) { return true; }
    virtual bool Callback_ReleaseCommunication() { return true; }
    virtual bool Callback_PrepareToRelease() { return true; }
    virtual bool Callback_PrepareToDelete() { return true; }
    // Executes a function without a user interface; handled is set when the hook reported the
    // end of the function itself.
    virtual bool Callback_ExecuteFunction(LONG /*functionId*/, const _bstr_t& /*invokeId*/, const _bstr_t& /*text*/,
                                          bool& handled)
    {
        handled = false;
        return false;
    }
    // Called last when the DTM's parameter document is filled.
    virtual void Callback_FillParameterDocument(CDTMParameterDocument* /*document*/) {}
    // Applies the frame's document: true when it changed the DTM's data, false when it changed
    // nothing; a document that cannot be applied raises and changes nothing.
    virtual bool Callback_SetParameterDocument(CDTMParameterDocument* /*document*/) { return false; }
    virtual void Callback_Reserved1(LONG /*first*/, LONG /*second*/, LONG /*third*/) {}
    // 1 state changed, 2 begin of import, 3 end of import, 4 begin of export, 5 end of export,
    // 6 status text set.
    virtual void Callback_DataSetEvent(LONG /*eventCode*/) {}
    // May edit the functions document before it goes to the frame.
    virtual void Callback_GetFunctionInfo(IXMLDOMDocument2* /*functions*/, LONG /*operationPhase*/) {}
    // value arrives empty.
    virtual void Callback_GetItem(const _bstr_t& /*name*/, VARIANT* /*value*/) {}
    virtual bool Callback_SetItem(const _bstr_t& /*name*/, const VARIANT& /*value*/) { return true; }
    virtual void Callback_OnChildParameterChanged(const _bstr_t& /*text*/) {}
    virtual bool Callback_Reserved2(LONG /*value*/) { return true; }
    virtual bool Callback_Reserved3(LONG /*value*/) { return true; }
    // The identification document of the device type for the protocol.
    virtual _bstr_t Callback_GetDeviceIdentificationInformation(CDeviceType* /*deviceType*/,
                                                                const _bstr_t& /*protocolId*/)
    {
        return _bstr_t(L"");
    }
};

class IDTMBaseCustomization {
public:
    virtual ~IDTMBaseCustomization() = default;
    // The DTM's channel collection; never null (raises instead).
    virtual CComPtr<IChannelCollection> OnCreateChannelCollection() = 0;
};

// The DTM's channel objects: a count and 1-based access by index, and the collection into which
// the device model's export service adds its process channels.
class IChannelAdministration {
public:
    virtual ~IChannelAdministration() = default;
    virtual LONG GetChannelCount() = 0;
    // The channel at the 1-based index; a failure result or a null channel when there is none.
    virtual HRESULT GetChannel(LONG index, IFdtChannel** channel) = 0;
    // A new channel object of the channel type, initialised with its owner and up to three callback
    // objects (each may be null); raises when it cannot be created.
    virtual void CreateChannel(CComPtr<IUnknown>& /*channel*/, LONG /*channelType*/, IChannelAdministration* /*owner*/,
                               IUnknown* /*callback1*/, IUnknown* /*callback2*/, IUnknown* /*callback3*/)
    {
        throw std::logic_error("This DTM base creates no channels");
    }
    // Stores the channel in the collection under the name.
    virtual void AddChannel(const _bstr_t& /*name*/, IUnknown* /*channel*/) {}
    // The channel collection with a new reference; null when there is none.
    virtual CComPtr<IChannelCollection> GetChannelCollection() { return nullptr; }
};

// The callbacks that the message decoupler runs on its window's thread.
class IDecoupledMessages {
public:
    virtual ~IDecoupledMessages() = default;
    virtual void OnDecoupledMessage(UINT message, WPARAM first, LPARAM second) = 0;
    virtual void AsynchronousReleaseDTM() = 0;
};
