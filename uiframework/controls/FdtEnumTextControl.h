// A text control that shows an enumeration or index value by the caption of its choice.
#pragma once

#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/editmodel/ValueType.h"

class CFdtEnumTextControl : public CFdtTextControl {
public:
    using CFdtTextControl::CFdtTextControl;

    // The text control's update, then the value by its caption when the value type (kept from the
    // last node that named one) is an enumeration or an index. An unknown value-type name raises
    // the parser's error after the text control's work.
    bool Update(IXMLDOMNode* controlData) override;

    EValueType GetValueType() const { return m_valueType; }

private:
    EValueType m_valueType = EUnknownValueType;
};
