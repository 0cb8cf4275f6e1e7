// A document function: a document of the DTM that the frame opens with a program. Its texts are
// language text keys; the id is the number in its node id ("UINT251" is 251).
#pragma once

#include "dtmframework/documents/Function.h"

class CFunctionDocument : public IFunction {
public:
    CFunctionDocument(const _bstr_t& nodeId, const _bstr_t& labelKey, const _bstr_t& helpKey, const _bstr_t& pathKey,
                      const _bstr_t& programKey, const _bstr_t& folder);

    // The node id without its first "UINT", read as a strict decimal number (raises the
    // conversion's error for an id that is no number).
    LONG GetId() override;
    bool IsEnabled(LONG operationPhase) override;
    bool IsVisible(LONG operationPhase) override;
    bool IsChecked(LONG operationPhase) override;
    bool HasLabel() override;
    _bstr_t GetLabel() override;
    bool HasName() override;
    _bstr_t GetName() override;

    _bstr_t GetNodeId() const { return m_nodeId; }
    _bstr_t GetHelp();
    _bstr_t GetProgramName();
    // The folder and the path text joined with one backslash; an empty folder is ".\".
    _bstr_t GetPath();

private:
    _bstr_t m_nodeId;
    _bstr_t m_labelKey;
    bool m_hasLabel = true;
    _bstr_t m_nameKey;
    _bstr_t m_programKey;
    _bstr_t m_helpKey;
    _bstr_t m_pathKey;
    _bstr_t m_folder;
};
