// velmora-run: breadboard files from the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora {

// Runs one command (args without the program name). Returns the exit status:
// 0 on success, 1 when the command failed, 2 for a usage error.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velmora
