// The memory budget: a breadboard from a file, or an edit, that would take
// more than it is refused with its message and changes nothing.
#include <gtest/gtest.h>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "kernels/memory_budget.h"
#include "support/budget.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;

TEST(MemoryBudget, SizesReadAsBytesWithBinarySuffixes) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"1048576", 1048576},
        {"512M", 512ull << 20},
        {"2G", 2ull << 30},
        {"2GiB", 2ull << 30},
        {"64kB", 64ull << 10},
        {"1T", 1ull << 40},
        {"100B", 100},
        {"", std::nullopt},
        {"G", std::nullopt},
        {"-5M", std::nullopt},
        {"1.5G", std::nullopt},
        {"12 M", std::nullopt},
        {"3X", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"17179869184G", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoryBudget::ParseSize(c.text), c.bytes) << c.text;
}

TEST(MemoryBudget, TheDefaultIsAQuarterOfPhysicalMemory) {
    const std::uint64_t physical = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                   static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE));
    EXPECT_EQ(MemoryBudget::DefaultLimit(), physical / 4);
}

TEST(MemoryBudget, AFileOverTheBudgetIsRefusedWithItsMessage) {
    const std::vector<std::uint8_t> wide = test::WideFeedForward();  // 64 MB of weights
    Doc d;
    {
        test::BudgetLimit limit(16u << 20);
        const std::optional<std::string> failure = d.doc.OpenBytes(wide);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure,
                  "The breadboard would need more memory than its budget of 16 MB.\n"
                  "Set VELMORA_MEMORY_BUDGET to a larger size to allow more.");
        EXPECT_TRUE(d.root().Children().empty());
        EXPECT_FALSE(d.doc.IsModified());
        EXPECT_LT(MemoryBudget::InUse(), 16u << 20) << "what was built is let go";
    }
    // Within the budget the same file opens.
    test::BudgetLimit limit(256u << 20);
    EXPECT_EQ(d.doc.OpenBytes(wide), std::nullopt);
    EXPECT_EQ(d.root().Children().size(), 6u);
}

TEST(MemoryBudget, AResizeOverTheBudgetChangesNothing) {
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(test::Fixture("feedforward.bb")), std::nullopt);
    const std::vector<std::uint8_t> before = d.doc.SaveBytes();
    auto* hidden = DynamicCast<NAxon>(d.root().Children()[2]);
    ASSERT_NE(hidden, nullptr);

    // A million PEs: the hidden layer's biases (4 MB) and frames (8 MB) would
    // fit, the first full synapse's weights (16 MB) would not.
    test::BudgetLimit limit(MemoryBudget::InUse() + (14u << 20));
    EXPECT_FALSE(hidden->SetRows(1 << 20));
    ASSERT_FALSE(d.sink.shown.empty());
    EXPECT_EQ(d.sink.shown.back().text, MemoryBudget::ExceededMessage());
    EXPECT_EQ(hidden->kernel->peCount(), 3);
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.doc.SaveBytes(), before) << "sizes, weights and biases as they were";

    // A resize within the budget goes through.
    EXPECT_TRUE(hidden->SetRows(8));
    EXPECT_EQ(hidden->kernel->peCount(), 8);
}

TEST(MemoryBudget, ACableWhoseWeightsWouldPassTheBudgetIsRefused) {
    Doc d;
    auto* in = test::Place<NTanhAxon>(d.root(), 10, 100);
    auto* synapse = test::Place<NFullSynapse>(d.root(), 100, 100);
    auto* out = test::Place<NTanhAxon>(d.root(), 200, 100);
    ASSERT_TRUE(in->SetRows(1024));
    ASSERT_TRUE(out->SetRows(1024));
    ASSERT_TRUE(test::Cable(*in, *synapse));
    d.sink.shown.clear();

    // A million weights (4 MB) with only 1 MB to spare.
    test::BudgetLimit limit(MemoryBudget::InUse() + (1u << 20));
    EXPECT_FALSE(test::Cable(*synapse, *out));
    ASSERT_FALSE(d.sink.shown.empty());
    EXPECT_EQ(d.sink.shown.back().text, MemoryBudget::ExceededMessage());
    const auto* weights = dynamic_cast<const NSynapseKernel*>(synapse->kernel.get());
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->outputAxon(), nullptr) << "not linked";
    EXPECT_EQ(synapse->kernel->parameterCount(), 0);

    // With room for them the same cable mates.
    test::BudgetLimit roomy(MemoryBudget::InUse() + (8u << 20));
    EXPECT_TRUE(test::Cable(*synapse, *out));
    EXPECT_EQ(synapse->kernel->parameterCount(), 1024 * 1024);
}

}  // namespace
}  // namespace velmora
