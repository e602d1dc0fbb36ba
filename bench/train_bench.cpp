// On-line training through the run loop, exactly as a user runs it: a
// breadboard with a tanh hidden layer, a sigmoid output, an L2 criterion, a
// Backprop Controller whose "Add" stacked Momentum components (step 0.01,
// momentum 0.7), fed uniform noise as inputs and desired values; beside it
// FANN's incremental fann_train on the same sizes and generated data.
// Batch mode (one update per epoch) runs too, for its cost per sample.
#include <benchmark/benchmark.h>
#include <floatfann.h>

#include <cstdio>
#include <map>
#include <string>
#include <random>
#include <vector>

#include "app/families.h"
#include "kernels/simd.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "two_layer_network.h"

namespace {

using namespace velmora;

constexpr int kEpoch = 1024;  // exemplars per Run()

struct Board {
    Board(int in, int hidden, int out, int perUpdate)
        : net(doc, kEpoch, true, bench::Shape{in, hidden, out, perUpdate}) {}
    bool registered = (RegisterAllFamilies(), true);
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    bench::TwoLayerNetwork net;
};

void SetRate(benchmark::State& state) {
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kEpoch, benchmark::Counter::kIsRate);
}

void Train(benchmark::State& state, int perUpdate) {
    Board b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
            static_cast<int>(state.range(2)), perUpdate);
    if (!b.net.ok) {
        state.SkipWithError("network not built");
        return;
    }
    for (auto _ : state)
        if (!b.net.control->Run()) state.SkipWithError("run refused");
    SetRate(state);
}

void Online(benchmark::State& state) {
    Train(state, 1);
    state.SetLabel("ours on-line");
}

void Batch(benchmark::State& state) {
    Train(state, kEpoch);
    state.SetLabel("ours batch");
}

void FannTrain(benchmark::State& state) {
    const auto in = static_cast<unsigned>(state.range(0)),
               hidden = static_cast<unsigned>(state.range(1)),
               out = static_cast<unsigned>(state.range(2));
    fann* ann = fann_create_standard(3, in, hidden, out);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID_SYMMETRIC);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
    fann_set_learning_rate(ann, 0.01f);
    fann_set_learning_momentum(ann, 0.7f);
    fann_randomize_weights(ann, -0.5f, 0.5f);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<std::vector<float>> x(kEpoch, std::vector<float>(in)),
        d(kEpoch, std::vector<float>(out));
    for (auto& row : x)
        for (float& v : row) v = u(random);
    for (auto& row : d)
        for (float& v : row) v = 0.5f + 0.5f * u(random);
    for (auto _ : state)
        for (int k = 0; k < kEpoch; ++k) fann_train(ann, x[k].data(), d[k].data());
    fann_destroy(ann);
    SetRate(state);
    state.SetLabel("FANN fann_train");
}

BENCHMARK(Online)->Args({64, 256, 10})->Args({64, 32, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(Batch)->Args({64, 256, 10})->Args({64, 32, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(FannTrain)->Args({64, 256, 10})->Args({64, 32, 10})->Unit(benchmark::kMillisecond);

// Keeps each run's rate (one run, or the median of repetitions) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("samples/s");
            if (it == r.counters.end()) continue;
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                rates[r.run_name.str()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

namespace peak {
double MultiplyAddsPerNanosecond();
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A training sample takes three products over the weights (forward,
    // W^T delta and the gradient's outer product), each step a multiply-add
    // in double with a round trip through float, as the limit's step; the
    // learning rule's arithmetic comes on top and is not counted.
    const double limit = peak::MultiplyAddsPerNanosecond();
    std::printf("\ntraining, velmora (%s) / FANN fann_train (samples per second):\n", SimdLevel());
    for (const char* sizes : {"64/256/10", "64/32/10"}) {
        int in = 0, hidden = 0, out = 0;
        if (std::sscanf(sizes, "%d/%d/%d", &in, &hidden, &out) != 3) continue;
        const double weights = double{1.0} * in * hidden + double{1.0} * hidden * out;
        const auto rate = [&](const char* name) {
            auto it = reporter.rates.find(std::string(name) + "/" + sizes);
            return it == reporter.rates.end() ? 0.0 : it->second;
        };
        const double online = rate("Online"), batch = rate("Batch"), fann = rate("FannTrain");
        if (online <= 0 || fann <= 0) continue;
        const double perNs = online * 3 * weights / 1e9;
        std::printf(
            "  %-10s on-line %10.0f vs %10.0f   ratio %.2f   %5.2f multiply-adds/ns, %3.0f%% of "
            "the limit;  batch %10.0f, %.2f x on-line per sample\n",
            sizes, online, fann, online / fann, perNs, limit > 0 ? 100.0 * perNs / limit : 0.0,
            batch, batch / online);
    }
    std::printf("limit of the product's step on this machine: %.2f multiply-adds/ns\n", limit);
    benchmark::Shutdown();
    return 0;
}
