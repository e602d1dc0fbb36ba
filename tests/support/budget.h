// The memory budget for one test, and a small file that needs a lot of memory.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/memory_budget.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace velmora::test {

class BudgetLimit {
public:
    explicit BudgetLimit(std::uint64_t bytes) : previous_(MemoryBudget::Limit()) {
        MemoryBudget::SetLimit(bytes);
    }
    ~BudgetLimit() { MemoryBudget::SetLimit(previous_); }
    BudgetLimit(const BudgetLimit&) = delete;
    BudgetLimit& operator=(const BudgetLimit&) = delete;

private:
    std::uint64_t previous_;
};

// feedforward.bb with 4096 input and 4096 hidden PEs: a file of a few KB
// whose first full synapse holds 4096 x 4096 weights (64 MB).
inline std::vector<std::uint8_t> WideFeedForward() {
    // Identities of the input and hidden axons' "Pre-Activity" (see make_fixtures.py).
    constexpr std::uint32_t xPre = 0x3F002, hPre = 0x3F202;
    std::vector<std::uint8_t> bytes = Fixture("feedforward.bb");
    const bool input = ReplaceOnce(bytes, Bytes{}.ref(xPre, 1).u32(4).u32(1),
                                   Bytes{}.ref(xPre, 1).u32(4096).u32(1));
    const bool hidden = ReplaceOnce(bytes, Bytes{}.ref(hPre, 3).u32(3).u32(1),
                                    Bytes{}.ref(hPre, 3).u32(4096).u32(1));
    EXPECT_TRUE(input && hidden) << "feedforward.bb changed";
    return bytes;
}

}  // namespace velmora::test
