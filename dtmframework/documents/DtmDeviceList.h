// The frame's DTM device list: one CDtmDevice per listed device, holding the device's element
// of the loaded document, so that changes made through it show in the document's text.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <memory>
#include <vector>

class CDtmDevice {
public:
    explicit CDtmDevice(IXMLDOMNode* device) : m_device(device) {}
    CDtmDevice(const CDtmDevice&) = delete;
    CDtmDevice& operator=(const CDtmDevice&) = delete;
    virtual ~CDtmDevice() = default;

    // The device's Device element, part of the list's document.
    IXMLDOMNode* GetNode() const { return m_device; }

private:
    CComPtr<IXMLDOMNode> m_device;
};

class CDtmDeviceList {
public:
    CDtmDeviceList() = default;
    CDtmDeviceList(const CDtmDeviceList&) = delete;
    CDtmDeviceList& operator=(const CDtmDeviceList&) = delete;
    virtual ~CDtmDeviceList();

    // Drops the devices and the document, then loads the text with schema validation and takes
    // its Device elements, with or without the prefix of "x-schema:DTMDeviceListSchema.xml".
    // A text that does not load leaves the list empty and without document.
    void LoadFromXML(const _bstr_t& xml);
    // Appends the device and takes ownership; 551 for a null device.
    void AddDtmDevice(CDtmDevice* device);
    // The document's text with every change made through the devices; 528 without a document.
    _bstr_t GetXML();

    const std::vector<std::unique_ptr<CDtmDevice>>& GetDevices() const { return m_devices; }

private:
    void Clear();

    CComPtr<IXMLDOMDocument2> m_document;
    std::vector<std::unique_ptr<CDtmDevice>> m_devices;
};
