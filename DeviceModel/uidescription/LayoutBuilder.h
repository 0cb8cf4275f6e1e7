// The layouts of file mode: the layout file, read once, holds one UILayoutDescription element per
// control (by its progId attribute) and one for every control without an element of its own.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class IVirtualMemory;

class ILayoutBuilder {
public:
    virtual ~ILayoutBuilder() = default;
    // Reads the file; a file that does not load raises a CBaseException.
    virtual void LoadLayoutFile(const _bstr_t& path) = 0;
    // The translated description of the control of the ProgID; "<UILayoutDescription />" when
    // the file has none for it.
    virtual _bstr_t GetLayoutDescription(const _bstr_t& progId) = 0;
    // The data set of the request; kept only.
    virtual void SetDataSet(IVirtualMemory* dataSet) = 0;
};

class CLayoutBuilder : public ILayoutBuilder {
public:
    CLayoutBuilder() = default;
    CLayoutBuilder(const CLayoutBuilder&) = delete;
    CLayoutBuilder& operator=(const CLayoutBuilder&) = delete;
    ~CLayoutBuilder() override = default;

    // Through the process-wide XML loader, which validates and never resolves external entities.
    void LoadLayoutFile(const _bstr_t& path) override;
    // The ProgID is compared with each element's progId value as a text, exactly; the file's
    // document is never changed, so a change of language shows in the next answer.
    _bstr_t GetLayoutDescription(const _bstr_t& progId) override;
    void SetDataSet(IVirtualMemory* dataSet) override { m_pDataSet = dataSet; }

    IVirtualMemory* GetDataSet() const { return m_pDataSet; }
    bool IsLoaded() const { return m_layout != nullptr; }

private:
    CComPtr<IXMLDOMDocument2> m_layout;
    IVirtualMemory* m_pDataSet = nullptr;
};
