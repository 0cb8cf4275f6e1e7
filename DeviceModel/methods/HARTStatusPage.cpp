/*
 * Appends a static text, empty at this point, and then an OK button labelled from the language
 * texts to the layout the caller is writing.
 */
#include "DeviceModel/methods/HARTStatusPage.h"

#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/LanguageSupport.h"

void WriteHARTStatusPageControls(CDeviceModelUILayoutDescription& writer)
{
    writer.AddStaticTextControl(2, _bstr_t(L"static_control"), _bstr_t(L""));
    writer.SetOverwriteSize(400, 100);
    writer.AddButtonControl(3, _bstr_t(L"ok"), GetLanguageText(_bstr_t(L"METHOD_LABEL_OK")), 0, false);
    writer.SetGroupType(1);
}
