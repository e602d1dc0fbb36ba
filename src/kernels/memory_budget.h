// The memory budget: every float block of the kernels (activity frames,
// parameters, per-PE vectors) is counted against one total, so that neither
// a file nor an edit can make the breadboard take more memory than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class MemoryBudget {
public:
    static constexpr const char* kEnvironmentVariable = "VELMORA_MEMORY_BUDGET";

    // The budget in bytes: VELMORA_MEMORY_BUDGET when it reads as a size,
    // else a quarter of the physical memory.
    static std::uint64_t Limit();
    static void SetLimit(std::uint64_t bytes);
    static std::uint64_t DefaultLimit();
    // Bytes counted now.
    static std::uint64_t InUse();
    // Each refused block adds one; an operation compares the count before and after.
    static std::uint64_t Refusals();

    // A byte count: digits, optionally followed by K, M, G or T (powers of
    // 1024, an optional B or iB after it); nothing else.
    static std::optional<std::uint64_t> ParseSize(std::string_view text);
    // "1.5 GB", "512 MB": the budget as the user reads it.
    static std::string Format(std::uint64_t bytes);
    // What a user is told when a file or an edit would pass the budget.
    static std::string ExceededMessage();

    // Whether a block of `bytes` may replace one of `replaced` bytes; a
    // refusal is counted.
    static bool Admit(std::uint64_t bytes, std::uint64_t replaced);
    static void Take(std::uint64_t bytes);
    static void Give(std::uint64_t bytes);
};

// Counts what it hands out against the budget (it never refuses: Admit
// decides). Blocks start on a cache line, so that no vector load of the hot
// loops straddles two lines for want of alignment.
template <class T>
struct BudgetAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};
    BudgetAllocator() = default;
    template <class U>
    BudgetAllocator(const BudgetAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        T* p = static_cast<T*>(::operator new(n * sizeof(T), kAlignment));
        MemoryBudget::Take(n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n) {
        MemoryBudget::Give(n * sizeof(T));
        ::operator delete(p, kAlignment);
    }
    template <class U>
    bool operator==(const BudgetAllocator<U>&) const {
        return true;
    }
};

using FloatBlock = std::vector<float, BudgetAllocator<float>>;

// Replaces block with n zeros; false (block unchanged) when the budget has
// no room for them once the old block is gone.
bool AllocateZeroed(FloatBlock& block, std::int64_t n);

}  // namespace velmora
