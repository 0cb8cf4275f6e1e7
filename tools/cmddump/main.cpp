// cmddump: writes the dump of the device's HART command table.
#include "tools/cmddump/CmdDumpCommand.h"

#include <iostream>

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCmdDump(args, std::cout, std::cerr);
}
