/*
 * Copies the offline data set's buffers and modified flag on construction and writes them back on
 * request, taking the parameter set's lock each time. Restoring copies from the saved buffers
 * without using them up, so one snapshot can be restored repeatedly.
 */
#include "dtmcore/DtmSpecific/methods/OfflineDataSetSnapshot.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/Parameters.h"
#include "dtmframework/foundation/AutoLock.h"

#include <algorithm>

namespace {

// Absent on both sides counts as restored; present on only one side, or of another size, gives
// false and touches nothing.
bool PutBack(const std::optional<CBinaryBuffer>& saved, CBinaryBuffer* buffer)
{
    if (!saved || buffer == nullptr)
        return !saved && buffer == nullptr;
    if (buffer->GetSize() != saved->GetSize())
        return false;
    if (saved->GetSize() != 0)
        std::copy_n(saved->GetData(), saved->GetSize(), buffer->GetData());
    return true;
}

} // namespace

COfflineDataSetSnapshot::COfflineDataSetSnapshot(IParameters& parameters) : m_parameters(parameters)
{
    CAutoLock lock(m_parameters.GetLock());
    IVirtualMemory* dataSet = m_parameters.GetDataSet(DATA_SET_OFFLINE);
    if (dataSet == nullptr)
        return;
    const CBinaryBuffer* main = dataSet->GetBuffer(false);
    const CBinaryBuffer* current = dataSet->GetBuffer(true);
    if (main != nullptr)
        m_main.emplace(*main);
    // Without a working copy both calls give the same buffer, which must not be saved twice.
    if (current != nullptr && current != main)
        m_workingCopy.emplace(*current);
    if (const IParameterBufferAdministration* buffers = dataSet->GetBufferAdministration())
        m_modified = buffers->IsModified();
}

bool COfflineDataSetSnapshot::Restore()
{
    CAutoLock lock(m_parameters.GetLock());
    IVirtualMemory* dataSet = m_parameters.GetDataSet(DATA_SET_OFFLINE);
    if (dataSet == nullptr)
        return !m_main && !m_workingCopy;
    CBinaryBuffer* main = dataSet->GetBuffer(false);
    CBinaryBuffer* current = dataSet->GetBuffer(true);
    bool restored = PutBack(m_main, main);
    // PutBack stands before "&& restored" so that the working copy is still put back when the main
    // buffer failed.
    if (m_workingCopy || current != main)
        restored = PutBack(m_workingCopy, current != main ? current : nullptr) && restored;
    if (IParameterBufferAdministration* buffers = dataSet->GetBufferAdministration()) {
        if (m_modified)
            buffers->MarkModified();
        else
            buffers->ClearModified();
    }
    return restored;
}
