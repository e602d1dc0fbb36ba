// Per-sample work allocates nothing: this binary counts every operator new
// while a cabled network fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "framework/access.h"
#include "framework/run_protocol.h"
#include "kernels/kernel.h"
#include "learning/learning_board.h"
#include "support/test_support.h"

namespace {
// Both have constant initial values, so they are valid even for allocations made while other
// globals are being constructed.
bool counting = false;
long allocations = 0;
}  // namespace

// Replaces the global operator for the whole binary, so allocations inside library containers are
// counted too. malloc may return null for zero bytes, so one byte is requested instead.
void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array counts once.
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// Memory from the replaced operators comes from malloc or aligned_alloc, so every matching delete
// has to end in free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// The kernels' blocks are aligned to cache lines.
void* operator new(std::size_t size, std::align_val_t align) {
    if (counting) ++allocations;
    const auto a = static_cast<std::size_t>(align);
    // The size is rounded up to a multiple of the alignment for aligned_alloc: 100 bytes at
    // alignment 64 become (100 + 63) / 64 * 64 = 128, and zero bytes become 64.
    if (void* p = std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace velmora {
namespace {

using test::Cable;
using test::Doc;
using test::Place;
using test::TestAxon;
using test::TestProbe;

TEST(Allocation, FiringANetworkAllocatesNothing) {
    Doc d;
    auto* in = Place<TestAxon>(d.root(), 100, 500);
    auto* now = Place<test::TestSynapse>(d.root(), 200, 400);
    auto* late = Place<test::TestSynapse>(d.root(), 200, 600);
    auto* out = Place<TestAxon>(d.root(), 300, 500);
    auto* next = Place<TestAxon>(d.root(), 400, 500);
    // The source feeds two synapses and the output axon takes two, so each gets a further
    // connector before cabling.
    in->CreateOutputConnector();
    out->CreateInputConnector();
    // With a delay the source no longer fires this synapse, so the loop below has to fire it
    // itself.
    ASSERT_TRUE(late->kernel->setDepth(2));
    ASSERT_TRUE(Cable(*in, *now) && Cable(*now, *out));
    ASSERT_TRUE(Cable(*in, *late) && Cable(*late, *out));
    ASSERT_TRUE(Cable(*out, *next));
    for (NSoma* s : {static_cast<NSoma*>(in), static_cast<NSoma*>(out)})
        ASSERT_TRUE(static_cast<NAxonKernel&>(*s->kernel).setSize(64));
    auto* probe = new TestProbe;
    probe->OnCreate();
    out->AddChild(probe);
    ASSERT_EQ(probe->accessName, "Activity");
    ASSERT_EQ(out->kernel->fanIn(), 2);

    // The counter sees allocations at all (the sanitizers do not take them over).
    counting = true;
    ::operator delete(::operator new(4));  // a call, not an expression the compiler may drop
    counting = false;
    // Checked only after counting is off, since the test framework may allocate. The count is then
    // cleared for the measurement.
    ASSERT_EQ(allocations, 1);
    allocations = 0;

    counting = true;
    for (int t = 0; t < 1000; ++t) {
        // Each sample gives the output axon two arrivals, the delayed one first. It computes on
        // the second, which comes through the source.
        late->kernel->fire();
        in->kernel->currentFrame()[0] = static_cast<float>(t);
        in->kernel->fire();
    }
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(probe->notified, 1000 + 1) << "handed every sample (and once on attaching)";
    // Firing moves on to a new frame, so the last computed result is one frame back.
    const float* last = static_cast<NAxonKernel&>(*out->kernel).frame(1);
    EXPECT_EQ(probe->lastBlock, last);
    EXPECT_EQ(last[0], 999.0f + 997.0f) << "this sample and the one two before";
}

// On-line and batch training, every rule: the forward sample, the backward
// pass and the weight update (the packed weights kept in step) allocate nothing.
TEST(Allocation, TrainingAllocatesNothing) {
    for (const ClassRecord* rule : {&NStep::classRecord, &NMomentum::classRecord, &NQuickprop::classRecord,
                                    &NDeltaBarDelta::classRecord})
        for (std::int32_t perUpdate : {1, 3}) {
            SCOPED_TRACE(std::string(rule->name) + " " + std::to_string(perUpdate));
            test::LearningBoard<> b(8, 16, 4);
            b.table.inputs = {std::vector<float>(8, 0.5f), std::vector<float>(8, -0.25f)};
            b.table.desired = {std::vector<float>(4, 0.9f), std::vector<float>(4, -0.9f)};
            b.backprop->SetGradientClass(rule);
            b.backprop->SetExemplarsPerUpdate(perUpdate);
            b.backprop->AddPlane();
            // Room is reserved beforehand so that growth of this record is not counted against
            // training.
            b.cost->costs.reserve(4096);
            ASSERT_TRUE(PrepareNetwork(b.d.root()));
            std::vector<NKernel*> entries;
            // The kernels are collected before counting starts, so the measured loop needs no list
            // of its own.
            for (NObject* o : b.control->ActivationList()) entries.push_back(static_cast<NSoma*>(o)->kernel.get());
            // One training sample: the entry kernels fire the forward pass, and only then is the
            // exemplar's end reported.
            auto exemplar = [&] {
                for (NKernel* k : entries) k->fire();
                b.backprop->OnExemplarEnd();
            };
            // The first sample packs the weights for the vector loops, once.
            for (int t = 0; t < perUpdate; ++t) exemplar();
            // This copy allocates, so it is made before counting. Comparing with it later shows
            // that the zero count did not come from training that changed nothing.
            const std::vector<float> before(b.first->kernel->parameters().begin(), b.first->kernel->parameters().end());
            allocations = 0;
            counting = true;
            // 600 divides by both batch sizes, giving 600 or 200 whole updates.
            for (int t = 0; t < 600; ++t) exemplar();
            counting = false;
            EndNetworkRun(b.d.root());
            EXPECT_EQ(allocations, 0);
            EXPECT_NE(std::vector<float>(b.first->kernel->parameters().begin(), b.first->kernel->parameters().end()),
                      before) << "it did learn";
        }
}

}  // namespace
}  // namespace velmora
