// The control class of a control library: the control shell with the library's edit model under
// the library's ProgID. Each control holds the library loaded while it exists.
#pragma once

#include "controls/module/ControlLibrary.h"
#include "uiframework/shell/UICtrl.h"

template <class TEditModel> class CLibraryUICtrl : public CUICtrl<TEditModel> {
public:
    CLibraryUICtrl() : CUICtrl<TEditModel>(ThisControlLibrary().progId) {}

private:
    platform::ModuleLock m_moduleLock;
};
