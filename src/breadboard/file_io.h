// The messages users see when a breadboard file cannot be read or written.
#pragma once

#include <string>

namespace velmora {

// From the errno value that ReadFileBytes or WriteFileAtomically answered.
std::string OpenErrorMessage(int error, const std::string& path);
std::string SaveErrorMessage(int error, const std::string& path);

}  // namespace velmora
