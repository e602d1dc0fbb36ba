#include <iostream>

#include "runner/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return velmora::RunCommand(args, std::cout, std::cerr);
}
