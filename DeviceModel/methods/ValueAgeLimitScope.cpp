/*
 * Sets a value-age limit on a UI service in the constructor and writes the limit read beforehand
 * back in the destructor; a null service is left alone.
 */
#include "DeviceModel/methods/ValueAgeLimitScope.h"

#include "DeviceModel/uidescription/UIServiceBase.h"
#include "dtmframework/foundation/BaseException.h"

// The old limit is read in the initializer list, before the body replaces it.
CValueAgeLimitScope::CValueAgeLimitScope(IUIService* ui, LONG seconds) : m_ui(ui), m_found(CurrentLimit(ui))
{
    if (m_ui != nullptr) {
        m_ui->SetValueAgeLimit(seconds);
    }
}

CValueAgeLimitScope::~CValueAgeLimitScope()
{
    try {
        if (m_ui != nullptr) {
            m_ui->SetValueAgeLimit(m_found);
        }
    }
    // An exception that left a destructor would end the program, so it stops here.
    FRAMEWORK_CATCH_LOG(L"CValueAgeLimitScope::~CValueAgeLimitScope")
}

LONG CValueAgeLimitScope::CurrentLimit(IUIService* ui)
{
    if (auto* service = dynamic_cast<CUIServiceBase*>(ui)) {
        return static_cast<LONG>(service->GetValueAgeLimit());
    }
    return static_cast<LONG>(CUIServiceBase::kDefaultValueAgeLimit);
}
