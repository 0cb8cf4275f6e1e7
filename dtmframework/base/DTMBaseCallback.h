// The customization interface through which the DTM base and its documents ask the
// device-specific DTM, and the DTM base's administration of its channels. The base's own
// implementations of the hooks do nothing, answer false or, for the tag, "_tag_not_available".
#pragma once

#include "platform/com/Bstr.h"
#include "platform/fdt/ChannelInterfaces.h"
#include "platform/xml/XmlDom.h"

class CDeviceType;
class CDTMParameterDocument;

class IDTMBaseCallback {
public:
    virtual ~IDTMBaseCallback() = default;
    // True when the device-specific DTM accepts the device type.
    virtual bool Callback_IsDeviceTypeSupported(CDeviceType* /*deviceType*/) { return false; }
    // Builds the device model for the device type and registers its persistent components.
    virtual void Callback_DeviceTypeSet(CDeviceType* /*deviceType*/) {}
    // 2 begin of import, 3 end of import, 4 begin of export, 5 end of export.
    virtual void Callback_DataSetEvent(LONG /*eventCode*/) {}
    virtual _bstr_t Callback_GetTag() { return _bstr_t(L"_tag_not_available"); }
    // Called last when the DTM's parameter document is filled.
    virtual void Callback_FillParameterDocument(CDTMParameterDocument* /*document*/) {}
    // Executes a function without a user interface; handled is set when the hook reported the
    // end of the function itself.
    virtual bool Callback_ExecuteFunction(LONG /*functionId*/, const _bstr_t& /*invokeId*/, const _bstr_t& /*text*/,
                                          bool& /*handled*/)
    {
        return false;
    }
    // May edit the functions document before it goes to the frame.
    virtual void Callback_GetFunctionInfo(IXMLDOMDocument2* /*functions*/, LONG /*operationPhase*/) {}
};

// The DTM's channel objects: a count and 1-based access by index.
class IChannelAdministration {
public:
    virtual ~IChannelAdministration() = default;
    virtual LONG GetChannelCount() = 0;
    // The channel at the 1-based index; a failure result or a null channel when there is none.
    virtual HRESULT GetChannel(LONG index, IFdtChannel** channel) = 0;
};
