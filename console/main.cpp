// vesk: the console front end. Everything but the argument vector lives in vesk_console.

#include "base/FolderHandles.h"
#include "console/ConsoleRun.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The run keeps a descriptor per folder it reads from; vesk starts no other program that
    // could mind a higher limit.
    vesk::FolderHandles::raiseDescriptorLimit();
    vesk::FolderHandles::reserveDescriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vesk::runConsole(args);
}
