// The edit model of the observe and simulation controls: the one edit model with that control's
// features, whose answer to a click on the device-diagnosis pane is an information message of the
// DTM ("TITLE_DETAILS_DIAGNOSIS_UI", "MESSAGE_DETAILS_DIAGNOSIS_UI", OK only) instead of the
// diagnosis view.
#pragma once

#include "uiframework/editmodel/EditModel.h"

class CStatusAreaMessageEditModel : public CEditModel {
public:
    explicit CStatusAreaMessageEditModel(const EditModelFeatures& features, IBuiltInViewFactory* builtIns = nullptr,
                                         ICustomFdtControlFactory* customControls = nullptr);

    // Asks the DTM's user interaction with AskUser (information, the title, the message, OK only,
    // OK the default) and waits for the answer; a DTM without user interaction shows nothing. True
    // either way; a failing call raises a _com_error.
    bool OnStatusAreaEvent(CStatusAreaEvent* event) override;
};
