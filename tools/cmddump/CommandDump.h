// The XML dump of a built command table: commands with their transactions, items and response
// codes, then the command selection. Widths come from the parameters of the data set.
#pragma once

#include "dtmcore/DtmSpecific/commands/CommandTable.h"

#include <string>

class CCommandAssembler;
class CCommandSelector;
class IVirtualMemory;

// The commands in the order of the table they were built from.
std::string DumpCommandTable(const CommandTable::Table& table, CCommandAssembler& container,
                             const CCommandSelector& selector, IVirtualMemory* dataSet);
