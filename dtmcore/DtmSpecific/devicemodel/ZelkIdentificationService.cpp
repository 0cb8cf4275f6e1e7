#include "dtmcore/DtmSpecific/devicemodel/ZelkIdentificationService.h"

#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/services/DeviceModel.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/foundation/BaseException.h"

CZelkIdentificationService::CZelkIdentificationService(CHartAccessSynchron* hartAccess, IDeviceModel* deviceModel,
                                                       IContainerServices* dtmBase)
    : CHARTIdentificationService(hartAccess),
      m_pCommunicationService(dynamic_cast<CHARTCommunicationService*>(deviceModel->GetCommunicationService())),
      m_pDTMBase(dtmBase), m_pOnlineDataSet(deviceModel->GetParameters()->GetDataSet(DATA_SET_ONLINE)),
      m_pOfflineDataSet(deviceModel->GetParameters()->GetDataSet(DATA_SET_OFFLINE)), m_pDeviceModel(deviceModel)
{
}

CZelkIdentificationService::~CZelkIdentificationService() = default;

bool CZelkIdentificationService::IsExpectedDeviceTypeConnected()
{
    bool ok = CHARTIdentificationService::IsExpectedDeviceTypeConnected();
    if (!ok) {
        return false;
    }
    if (m_pCommunicationService == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CZelkIdentificationService::IsExpectedDeviceTypeConnected"), 512,
                             _bstr_t(L"No HART communication service to read the serial number with"));
    }
    CPrimitiveParameter* serialNumber = m_pOnlineDataSet->GetPrimitiveParameter(kSerialNumber);
    const _bstr_t before = serialNumber->GetEngineeringValue();
    m_pCommunicationService->ReadParameter(kSerialNumber);
    const _bstr_t after = serialNumber->GetEngineeringValue();
    // An empty stored number: a new DTM, or a data set that never saw the device.
    if (before.length() != 0 && before != after) {
        CUserDialog dialog(m_pDTMBase);
        // The translated text is filled by checked substitution, never used as a format.
        const _bstr_t text = FillPlaceholders(GetLanguageText(L"SERIAL_NUMBER_MISMATCH_MESSAGE"), {before, after});
        const LONG answer =
            dialog.ShowDialog(CUserDialog::MessageQuestion, GetLanguageText(L"SERIAL_NUMBER_MISMATCH_TITLE"), text,
                              CUserDialog::ButtonsYesNo, CUserDialog::ButtonYes);
        // The answer is the pressed button (Result...), not the default-button code that was asked.
        ok = answer == CUserDialog::ResultYes;
        if (!ok) {
            // The refused device's number must not become the stored one, or the next check would
            // accept that device without asking.
            _bstr_t reason;
            serialNumber->SetFromEngineeringValue(before, reason);
        }
    }
    return ok;
}
