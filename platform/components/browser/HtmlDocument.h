// The document object of a shown page: what get_Document gives, with the page's host handler.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/components/WebBrowser.h"

class CHtmlDocument : public platform::ComObject<IDispatch, ICustomDoc> {
public:
    // ICustomDoc
    HRESULT SetUIHandler(IDocHostUIHandler* handler) override
    {
        m_handler = handler;
        return S_OK;
    }
    // The handler set for the page (null: none).
    IDocHostUIHandler* Handler() const { return m_handler; }

private:
    CComPtr<IDocHostUIHandler> m_handler;
    platform::ModuleLock m_lock;
};
