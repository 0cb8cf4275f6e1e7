// The online-state code of the DTMInfo state text: "Online" 0, "GoingOnline" 2, "GoingOffline" 3,
// "CommunicationSet" 4, "Aborted" 5, anything else 1 (exact, case-sensitive).
#pragma once

#include "platform/com/Bstr.h"

inline int OnlineStateCode(const _bstr_t& state)
{
    if (state == L"Online")
        return 0;
    if (state == L"GoingOnline")
        return 2;
    if (state == L"GoingOffline")
        return 3;
    if (state == L"CommunicationSet")
        return 4;
    if (state == L"Aborted")
        return 5;
    return 1;
}
