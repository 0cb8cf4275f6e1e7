// menudump: writes the dump of the device's menus and print layouts.
#include "tools/menudump/MenuDumpCommand.h"

#include <iostream>

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunMenuDump(args, std::cout, std::cerr);
}
