// The entry 240 of a volume unit enumeration: the customer's own unit, described by the text the
// customer gave (v_customer_volume_unit_text), not by a key.
#pragma once

#include "platform/com/Bstr.h"

class CEnumParameter;

// Replaces every entry 240 of the enumeration by one whose description is the text itself,
// marked as a text, with the help key. Applied any number of times, it leaves one entry 240 that
// carries the last text.
void SetUserVolumeUnitEntry(CEnumParameter& units, const _bstr_t& text, const _bstr_t& helpKey);
