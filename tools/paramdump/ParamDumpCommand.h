// The paramdump command: builds a data set with the device's parameter definition and writes its
// dump (ParameterDump.h) to the output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The text of --help: the options and the form of the output.
std::string ParamDumpUsage();

// args without the program name. 0 on success; 1 when the definition failed (the error goes to
// err); 2 for a wrong argument.
int RunParamDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
