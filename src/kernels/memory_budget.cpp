/*
 * Keeps process-wide atomic totals of the float blocks' bytes and decides whether a new block
 * fits. AllocateZeroed asks Admit first, then builds the vector, whose allocator reports to Take
 * and Give. Admission and counting are thus separate steps: Admit reserves nothing, and a block
 * built without asking it is still counted. The limit is settled on first use, from the
 * environment or the physical memory, unless SetLimit came earlier.
 */
#include "kernels/memory_budget.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {

std::atomic<std::uint64_t> inUse{0};
std::atomic<std::uint64_t> refusals{0};
std::atomic<std::uint64_t> limit{0};  // 0: not decided yet

}  // namespace

std::uint64_t MemoryBudget::DefaultLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 when it cannot tell; the budget is then 1 GiB.
    if (pages <= 0 || pageSize <= 0) return std::uint64_t{1} << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

std::uint64_t MemoryBudget::Limit() {
    std::uint64_t l = limit.load();
    if (l != 0) return l;
    std::optional<std::uint64_t> chosen;
    if (const char* text = std::getenv(kEnvironmentVariable)) chosen = ParseSize(text);
    // Text that does not parse and a size of 0 both fall back to the default, since a stored 0
    // would mean undecided.
    l = chosen && *chosen > 0 ? *chosen : DefaultLimit();
    limit.store(l);
    return l;
}

void MemoryBudget::SetLimit(std::uint64_t bytes) {
    limit.store(bytes == 0 ? DefaultLimit() : bytes);
}

std::uint64_t MemoryBudget::InUse() {
    return inUse.load();
}

std::uint64_t MemoryBudget::Refusals() {
    return refusals.load();
}

std::optional<std::uint64_t> MemoryBudget::ParseSize(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently to a small
        // budget.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
        ++i;
    }
    if (i == 0) return std::nullopt;
    std::string_view unit = text.substr(i);
    int shift = 0;
    if (!unit.empty()) {
        switch (unit[0]) {
            case 'K': case 'k': shift = 10; break;
            case 'M': case 'm': shift = 20; break;
            case 'G': case 'g': shift = 30; break;
            case 'T': case 't': shift = 40; break;
            case 'B': case 'b': break;
            default: return std::nullopt;
        }
        // A plain B stays in unit for the suffix test below. "12KiB" gives shift 10, leaves "iB"
        // and returns 12 << 10 = 12288; "1.5G" stops at the point and is refused.
        if (shift != 0) unit.remove_prefix(1);
        if (unit != "" && unit != "B" && unit != "b" && unit != "iB" && unit != "ib")
            return std::nullopt;
    }
    if (shift != 0 && value > (UINT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

std::string MemoryBudget::Format(std::uint64_t bytes) {
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    // 1610612736 bytes is divided three times, to 1.5 with u = 3: "1.5 GB". Beyond TB the number
    // just grows.
    while (v >= 1024.0 && u < 4) {
        v /= 1024.0;
        ++u;
    }
    char text[48];
    if (u == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%.4g %s", v, units[u]);
    return text;
}

std::string MemoryBudget::ExceededMessage() {
    return "The breadboard would need more memory than its budget of " + Format(Limit()) +
           ".\nSet " + kEnvironmentVariable + " to a larger size to allow more.";
}

bool MemoryBudget::Admit(std::uint64_t bytes, std::uint64_t replaced) {
    const std::uint64_t used = inUse.load();
    const std::uint64_t after = (used > replaced ? used - replaced : 0) + bytes;
    // A block that does not grow passes even over the limit, so lowering the budget never blocks
    // shrinking. With limit 100 and 120 in use, 40 to 30 passes, while 40 to 50 would leave 130
    // and is refused.
    if (bytes <= replaced || after <= Limit()) return true;
    refusals.fetch_add(1);
    return false;
}

void MemoryBudget::Take(std::uint64_t bytes) {
    inUse.fetch_add(bytes);
}

void MemoryBudget::Give(std::uint64_t bytes) {
    inUse.fetch_sub(bytes);
}

bool AllocateZeroed(FloatBlock& block, std::int64_t n) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * sizeof(float);
    // Capacity, not size, is what the allocator counted for the old block. A negative n returns
    // before Admit, so it adds no refusal.
    if (n < 0 || !MemoryBudget::Admit(bytes, block.capacity() * sizeof(float))) return false;
    // Built aside first: should the system itself run out, the old block stays.
    FloatBlock(static_cast<std::size_t>(n), 0.0f).swap(block);
    return true;
}

}  // namespace velmora
