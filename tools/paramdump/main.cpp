// paramdump: writes the dump of a data set built with the device's parameter definition.
#include "tools/paramdump/ParamDumpCommand.h"

#include <iostream>

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunParamDump(args, std::cout, std::cerr);
}
