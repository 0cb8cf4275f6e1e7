// The index array that an index parameter's value indexes.
#pragma once

#include "platform/com/Types.h"

class IIndexParameter {
public:
    virtual ~IIndexParameter() = default;
    // The parameter id of the index array, such as 46000.
    virtual void SetIndexArray(LONG indexArrayId) = 0;
    virtual LONG GetIndexArray() const = 0;
};

class CIndexParameter : public IIndexParameter {
public:
    void SetIndexArray(LONG indexArrayId) override { m_indexArrayId = indexArrayId; }
    LONG GetIndexArray() const override { return m_indexArrayId; }

private:
    LONG m_indexArrayId = 0;
};
