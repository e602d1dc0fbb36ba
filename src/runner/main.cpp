#include <iostream>
#include <string>
#include <vector>

#include "app/families.h"
#include "platform/files.h"
#include "runner/commands.h"

int main(int argc, char** argv) {
    // A save beyond the file size limit fails with a message instead of ending the program.
    velmora::IgnoreFileSizeSignal();
    velmora::RegisterAllFamilies();
    std::vector<std::string> args(argv + 1, argv + argc);
    return velmora::RunCommand(args, std::cout, std::cerr);
}
