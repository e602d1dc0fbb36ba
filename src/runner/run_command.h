// `velmora-run run`: a breadboard's controller run to its end without a display.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct RunOptions {
    std::string file;
    std::int32_t controller = 0;            // 1-based, in walk order; 0: the only one
    std::optional<std::int32_t> epochs;     // overrides epochs per experiment
    std::string save;                       // written after the run; empty: not
    std::vector<std::string> watches;       // "N:NAME": access point NAME of component N
    std::string csv;                        // where the watched values go
    std::string every = "sample";           // "sample", "exemplar" or "epoch"
    // (data storage number, file): its buffer is written there after the run
    std::vector<std::pair<std::string, std::string>> dumps;
    bool quiet = false;
    bool progress = false;                  // a progress line on standard error
};

// Exit status: 0 finished, 1 a file could not be read or written, 2 no
// controller to run or the run was refused, 130 interrupted (Ctrl+C).
int RunBreadboard(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmora
