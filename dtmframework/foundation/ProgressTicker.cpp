/*
 * Creates the concrete ticker, so callers need only the abstract class.
 */
#include "dtmframework/foundation/ProgressTicker.h"

#include "dtmframework/foundation/ProgressTickerImpl.h"

CProgressTicker* CProgressTicker::Create()
{
    return new CProgressTickerImpl();
}
