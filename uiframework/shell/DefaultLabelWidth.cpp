/*
 * Keeps one width per thread and returns a reference, so callers can also set it.
 */
#include "uiframework/shell/DefaultLabelWidth.h"

int& DefaultLabelWidth()
{
    thread_local int width = kStandardLabelWidth;
    return width;
}
