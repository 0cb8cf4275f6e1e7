// What the navigation area keeps for one tree entry: the view it opens, its tree item, its tag, the
// state its icon shows and whether its expansion has been decided.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/TreeView.h"

struct TreeItemInfo {
    int viewId = 0;
    HTREEITEM item = nullptr;
    _bstr_t tag;
    int state = 0;
    bool expansionSettled = false;
};
