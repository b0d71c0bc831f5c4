// vesk: the console front end. Everything but the argument vector lives in vesk_console.

#include "console/ConsoleRun.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vesk::runConsole(args);
}
