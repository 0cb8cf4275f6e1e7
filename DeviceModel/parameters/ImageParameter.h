// A picture shown in the user interface: no value, no place in the buffers; it carries the text
// key of its file path and an action id.
#pragma once

#include "DeviceModel/parameters/StructuralParameter.h"

class CImageParameter : public CParameterBase {
public:
    CImageParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name);

    ZELK_REFUSE_VALUE_ACCESS
    DWORD GetSize() override { ThrowUnsupportedOperation(); }
    // An image keeps its label and help keys, but they cannot be read as texts of a value.
    _bstr_t GetHelp() const override { ThrowUnsupportedOperation(); }
    _bstr_t GetLabel() const override { ThrowUnsupportedOperation(); }

    // Reports code 110 while the notify flag is set.
    void SetImagePath(const _bstr_t& pathKey);
    _bstr_t GetImagePath() const { return m_imagePath; }
    LONG GetActionId() const { return m_actionId; }
    void SetActionId(LONG actionId) { m_actionId = actionId; }

private:
    _bstr_t m_imagePath{L""};
    LONG m_actionId = -1;
};
