/*
 * Creates the ticker implementation behind CProgressTicker; the caller owns it.
 */
#include "dtmframework/ProgressTicker.h"

#include "dtmframework/ProgressTickerImpl.h"

CProgressTicker* CProgressTicker::Create()
{
    return new CProgressTickerImpl();
}
