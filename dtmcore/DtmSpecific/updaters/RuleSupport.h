// What the device's update rules share: typed access to the values of their data set, the
// parameter objects by kind, the shared objects (methods, menu entries) of the online data set
// and the control data they send to the online control.
#pragma once

#include "dtmcore/DtmSpecific/parameters/ParameterTable.h"
#include "dtmframework/base/ControlProgIds.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <span>

class CBitEnumParameter;
class CEnumParameter;
class CHARTIndexArray;
class CImageParameter;
class CNumericParameter;
class CStandardCollectionParameter;
class IMenuBuilder;
class IMethod;
class IOperations;
class IVirtualMemory;
struct MenuEntry;

namespace RuleSupport {

// The notification of fresh control data of one parameter, and of a menu entry's text.
inline constexpr LONG kControlDataChanged = 5002;
inline constexpr LONG kEntryTextChanged = 5003;

// Current values of the rule's data set (the working copy when there is one). Unsigned values of
// any width read as 8 bits give their lowest byte. Each throws for an unknown id or a value of
// another type.
BYTE ReadUInt8(IVirtualMemory* dataSet, LONG id);
DWORD ReadUInt32(IVirtualMemory* dataSet, LONG id);
float ReadFloat(IVirtualMemory* dataSet, LONG id);
double ReadDouble(IVirtualMemory* dataSet, LONG id);
// The text of a string parameter.
_bstr_t ReadText(IVirtualMemory* dataSet, LONG id);

// Typed writes: a value that differs from the current one runs the rules of that parameter.
void WriteUInt8(IVirtualMemory* dataSet, LONG id, BYTE value);
void WriteFloat(IVirtualMemory* dataSet, LONG id, float value);
// Copies the value into the committed buffer, so that a value a rule set is no unapplied edit.
void Commit(IVirtualMemory* dataSet, LONG id);

// Parameters by kind; std::invalid_argument when the parameter is of another kind.
CNumericParameter& Numeric(IVirtualMemory* dataSet, LONG id);
CEnumParameter& Enumeration(IVirtualMemory* dataSet, LONG id);
CBitEnumParameter& BitEnumeration(IVirtualMemory* dataSet, LONG id);
CImageParameter& Image(IVirtualMemory* dataSet, LONG id);
CStandardCollectionParameter& Record(IVirtualMemory* dataSet, LONG id);
CHARTIndexArray& ReferenceArray(IVirtualMemory* dataSet, LONG id);

// Appends an entry in the enumeration's own width.
void AddEntry(CEnumParameter& enumeration, DWORD value, const _bstr_t& description, const _bstr_t& help);
// Appends the entries of a table; a null help key is empty.
void AddEntries(CEnumParameter& enumeration, std::span<const ParameterTable::Entry> entries);

// Both the display and the edit format.
void SetFormats(CNumericParameter& numeric, const _bstr_t& format);
// Decimals of a span: 0 from 10000 on, 1 from 1000, 2 from 100, 3 from 10, 4 from 1, else 5.
unsigned DecimalsOf(double span);
// "%.0f" to "%.5f".
_bstr_t FormatOfDecimals(unsigned decimals);

// Whether the data set is the one the online control shows; only its rules change methods and
// menu entries and send to the online control.
bool ShowsOnline(IVirtualMemory* dataSet);
// The method of the id, when the data set is the online one and the method layer has it.
IMethod* SharedMethod(IVirtualMemory* dataSet, IOperations* operations, LONG methodId);
// The menu entry of the id, when the data set is the online one and the builder has it.
const MenuEntry* SharedEntry(IVirtualMemory* dataSet, IMenuBuilder* menuBuilder, LONG entryId);
// The same entry to change (IMenuBuilder::EditEntry), or null likewise.
MenuEntry* EditSharedEntry(IVirtualMemory* dataSet, IMenuBuilder* menuBuilder, LONG entryId);
// Sends the control data of the parameter to the online control (5002); only from the online
// data set and when it has a user-interface manager.
void SendControlData(IVirtualMemory* dataSet, LONG id);
// Sends a notification to the online control; only from the online data set.
void SendToOnlineControl(IVirtualMemory* dataSet, LONG code, const _bstr_t& text);

} // namespace RuleSupport
