// Creates the parameter descriptors of a control on demand, keeps one per UI kind and parameter id
// for as long as it lives, and refreshes a kept one from the DTM on every later request.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "uiframework/editmodel/DirectParameterAccess.h"

#include <map>
#include <memory>
#include <utility>

class CParameterDescriptionFactory : public IDirectParameterAccess {
public:
    explicit CParameterDescriptionFactory(IZelkParameterAccess* access);
    ~CParameterDescriptionFactory() override = default;
    CParameterDescriptionFactory(const CParameterDescriptionFactory&) = delete;
    CParameterDescriptionFactory& operator=(const CParameterDescriptionFactory&) = delete;

    // The descriptor of the parameter in the data set of the UI kind, chosen by the control kind that
    // the DTM answers with its ControlData: 0 numeric, 1 string, 2 enumeration or index, 3 bit
    // enumeration, 6 date or time (by value type), 7 value array; null for every other kind. A
    // parameter without descriptor stays without one and the DTM is not asked again.
    //
    // Every request of a kept descriptor asks the DTM again (Update). Errors pass out: without
    // parameter access a _com_error with E_POINTER, a failed call of the DTM a _com_error with its
    // result, a reader's error as its class says. A descriptor under construction is then not kept;
    // a kept one stays, with what it read so far.
    IParameterDescription* GetParameterDescription(LONG uiKind, ULONG parameterId) override;

private:
    std::unique_ptr<IParameterDescription> CreateDescriptor(LONG uiKind, ULONG parameterId);

    CComPtr<IZelkParameterAccess> m_access;
    // By (UI kind, parameter id): one factory may be asked for the data sets of several UI kinds.
    std::map<std::pair<LONG, ULONG>, std::unique_ptr<IParameterDescription>> m_cache;
};
