// The online control's export and import of the device data: the control chooses the file (a file
// dialog, or for an export without private dialogs the automatic name) and hands its path to the
// DTM, which reads or writes the file on its worker thread and reports through notifications.
#pragma once

#include "uiframework/editmodel/BuiltInViews.h"

#include <string>

class CEditModelBase2;

class CImportExport : public IImportExport {
public:
    CImportExport(CEditModelBase2* editModel, ITextResource* texts, IUIController* controller);

    // Clears running, chooses and probes the path, hands it to the DTM; running is set again only
    // when the DTM took the export.
    void Export(bool& running) override;
    // Only with private dialogs: the open dialog, the hand-over, the confirmation (status bar for
    // 5 s while private dialogs are allowed, else a message).
    void Import() override;

    // The open dialog ("All files (*.*)"); empty when cancelled.
    std::wstring AskOpenFileName();

private:
    CEditModelBase2* m_editModel;
    ITextResource* m_texts;
    IUIController* m_controller;
};
