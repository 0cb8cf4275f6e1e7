// The menudump command: builds the device's menus and print layouts through a menu builder and
// writes the dump of its trees (MenuDump.h) to the output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The text of --help: the options and the form of the output.
std::string MenuDumpUsage();

// args without the program name. 0 on success; 1 when the menus could not be built (the reason goes
// to err); 2 for a wrong argument.
int RunMenuDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
