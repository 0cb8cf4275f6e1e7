// The XML dump of a built command table: commands with their transactions, items and response
// codes, then the command selection and the upload parameter list. Widths and names come from the
// parameters of the data set.
#pragma once

#include "dtmcore/DtmSpecific/commands/CommandTable.h"

#include "platform/com/Types.h"

#include <span>
#include <string>

class CCommandAssembler;
class CCommandSelector;
class IVirtualMemory;

// The commands in the order of the table they were built from; the upload list in its own order,
// each entry with the command that the selection reads it with.
std::string DumpCommandTable(const CommandTable::Table& table, CCommandAssembler& container,
                             const CCommandSelector& selector, IVirtualMemory* dataSet,
                             std::span<const LONG> uploadList);
