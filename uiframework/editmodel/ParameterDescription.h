// What a control learns of one device parameter beyond its own control element.
#pragma once

#include "platform/com/Bstr.h"
#include "uiframework/editmodel/ValueType.h"

class IParameterDescription {
public:
    virtual ~IParameterDescription() = default;
    // The descriptor's own texts: a reference to a member, which a refresh rewrites in place.
    virtual const _bstr_t& GetLabel() const = 0;
    virtual const _bstr_t& GetTooltip() const = 0;
    virtual const _bstr_t& GetValue() const = 0;
    virtual const _bstr_t& GetUnit() const = 0;
    virtual const _bstr_t& GetName() const = 0;
    virtual EValueType GetValueType() const = 0;
    // Reads the description of the parameter again from the DTM, for the data set of the UI kind.
    virtual void Update(LONG uiKind) = 0;
};
