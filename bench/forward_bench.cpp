// Forward throughput of three layered networks fired through our kernels,
// side by side with the FANN library on the same sizes, in one run, and how
// near the product comes to the machine's limit for its instructions.
#include <benchmark/benchmark.h>
#include <floatfann.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernels/axon_kernels.h"
#include "kernels/random.h"
#include "kernels/simd.h"
#include "kernels/synapse_kernels.h"

namespace {

using namespace velmora;

constexpr int kSamples = 256;  // distinct inputs, cycled

std::vector<std::vector<float>> Inputs(int width) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<std::vector<float>> inputs(kSamples, std::vector<float>(width));
    for (auto& x : inputs)
        for (float& v : x) v = u(rng);
    return inputs;
}

// input axon -> full synapse -> tanh axon -> full synapse -> sigmoid axon
struct OurNet {
    OurNet(int in, int hidden, int out) {
        input.setSize(in);
        tanh.setSize(hidden);
        sigmoid.setSize(out);
        input.addOutput(first);
        first.addOutput(tanh);
        tanh.addOutput(second);
        second.addOutput(sigmoid);
    }
    NAxonKernel input;
    NFullSynapseKernel first;
    NTanhAxonKernel tanh;
    NFullSynapseKernel second;
    NSigmoidAxonKernel sigmoid;
};

void Ours(benchmark::State& state) {
    const int in = static_cast<int>(state.range(0)), hidden = static_cast<int>(state.range(1)),
              out = static_cast<int>(state.range(2));
    OurNet net(in, hidden, out);
    const auto inputs = Inputs(in);
    std::size_t k = 0;
    for (auto _ : state) {
        const std::vector<float>& x = inputs[k++ % kSamples];
        std::copy(x.begin(), x.end(), net.input.currentFrame());
        net.input.fire();
        benchmark::DoNotOptimize(net.sigmoid.frame(1)[0]);
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::string("velmora, ") + SimdLevel());
}

void Fann(benchmark::State& state) {
    const unsigned in = static_cast<unsigned>(state.range(0)),
                   hidden = static_cast<unsigned>(state.range(1)),
                   out = static_cast<unsigned>(state.range(2));
    fann* ann = fann_create_standard(3, in, hidden, out);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID_SYMMETRIC);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    fann_randomize_weights(ann, -0.5f, 0.5f);
    auto inputs = Inputs(static_cast<int>(in));
    std::size_t k = 0;
    for (auto _ : state) {
        fann_type* y = fann_run(ann, inputs[k++ % kSamples].data());
        benchmark::DoNotOptimize(y[0]);
    }
    fann_destroy(ann);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("FANN fann_run");
}

// The third shape's hidden width is not a whole number of vectors.
BENCHMARK(Ours)->Args({64, 256, 10})->Args({64, 32, 10})->Args({64, 60, 10});
BENCHMARK(Fann)->Args({64, 256, 10})->Args({64, 32, 10})->Args({64, 60, 10});

// Keeps each run's rate so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One run, or the median of repetitions.
        for (const Run& r : runs) {
            auto it = r.counters.find("samples/s");
            if (it == r.counters.end()) continue;
            if (r.run_type == Run::RT_Iteration)
                rates[r.run_name.str()] = it->second.value;
            else if (r.aggregate_name == "median")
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
    // The limit: every step of a sum is one multiply-add in double and a
    // round trip through float (two conversions); with enough independent
    // sums the processor's units for these bound the rate (measured here).
    const double limit = peak::MultiplyAddsPerNanosecond();
    const double ghz = benchmark::CPUInfo::Get().cycles_per_second / 1e9;
    std::printf("\nforward throughput, velmora (%s) / FANN (samples per second):\n", SimdLevel());
    struct Shape {
        const char* sizes;
        double multiplyAdds;
    };
    for (const Shape shape :
         {Shape{"64/256/10", 64.0 * 256 + 256 * 10}, Shape{"64/32/10", 64.0 * 32 + 32 * 10},
          Shape{"64/60/10", 64.0 * 60 + 60 * 10}}) {
        const std::string ours = std::string("Ours/") + shape.sizes,
                          fann = std::string("Fann/") + shape.sizes;
        auto a = reporter.rates.find(ours), b = reporter.rates.find(fann);
        if (a == reporter.rates.end() || b == reporter.rates.end() || b->second <= 0) continue;
        const double perNs = a->second * shape.multiplyAdds / 1e9;
        std::printf(
            "  %-10s %12.0f vs %12.0f   ratio %.2f   %5.2f multiply-adds/ns, %3.0f%% of "
            "the limit\n",
            shape.sizes, a->second, b->second, a->second / b->second, perNs,
            limit > 0 ? 100.0 * perNs / limit : 0.0);
    }
    std::printf(
        "limit of the product's step on this machine: %.2f multiply-adds/ns "
        "(%.2f per cycle at the reported %.2f GHz)\n",
        limit, ghz > 0 ? limit / ghz : 0.0, ghz);
    benchmark::Shutdown();
    return 0;
}
