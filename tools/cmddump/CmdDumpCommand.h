// The cmddump command: builds the device's online data set and its command table and writes the
// dump of the table (CommandDump.h) to the output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The text of --help: the options and the form of the output.
std::string CmdDumpUsage();

// args without the program name. 0 on success; 1 when the table does not match the parameters (the
// problems go to err); 2 for a wrong argument.
int RunCmdDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
