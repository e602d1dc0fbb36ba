// Reading a 100 MB column-format text file of floats (a header line and rows
// of eight numbers) into stream samples, against NumPy's loadtxt reading the
// same file into a float32 array, in the same run. Our side goes the way a
// File Input renders: file source, column translator, one sample of eight
// channels at a time written to a stream file. It reads the whole file; a
// File Input itself stops at the stream's limit of about a million values.
//
// Each side runs three times; the ratios of their fastest runs, loadtxt / ours,
// are printed at the end, in elapsed time and in processor time (the second
// is steadier on a machine that others share). Without NumPy (Debian's
// python3-numpy) the peer is skipped with a message.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/families.h"
#include "input/file_input.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

constexpr std::uint64_t kFileBytes = 100'000'000;
constexpr int kColumns = 8;

const fs::path& DataFile() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()) + ".col");
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs("a b c d e f g h\n", f);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        std::uint64_t written = 16;
        char line[512];
        while (written < kFileBytes) {
            int n = 0;
            for (int c = 0; c < kColumns; ++c)
                n += std::snprintf(line + n, sizeof line - n, c + 1 < kColumns ? "%.6g " : "%.6g\n",
                                   static_cast<double>(value(random)));
            std::fwrite(line, 1, static_cast<std::size_t>(n), f);
            written += static_cast<std::uint64_t>(n);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

double oursSeconds = 0.0, peerSeconds = 0.0, oursCpu = 0.0, peerCpu = 0.0;

double ProcessSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Fastest(double best, double now) {
    return best == 0.0 ? now : std::min(best, now);
}

void BM_FileInputReadsColumns(benchmark::State& state) {
    const fs::path& path = DataFile();
    const fs::path out = fs::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()) + ".stream");
    std::uint64_t values = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        NFileSource source;
        source.OnCreate();
        source.path = path.string();
        auto translator = std::make_unique<NColumnTranslator>();
        translator->OnCreate();
        source.SetTranslator(std::move(translator));
        source.ResetFile();
        std::FILE* stream = std::fopen(out.c_str(), "wb");
        float sample[kColumns];
        values = 0;
        for (bool more = true; more;) {
            for (int c = 0; c < kColumns && more; ++c) more = source.Next(sample[c]);
            if (more) {
                std::fwrite(sample, 4, kColumns, stream);
                values += kColumns;
            }
        }
        std::fclose(stream);
        source.Close();
        if (!source.Error().empty()) state.SkipWithError(source.Error().c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        oursSeconds = Fastest(oursSeconds, seconds);
        oursCpu = Fastest(oursCpu, ProcessSeconds() - cpuStart);
    }
    fs::remove(out);
    state.counters["values"] = static_cast<double>(values);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}
BENCHMARK(BM_FileInputReadsColumns)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NumpyLoadtxt(benchmark::State& state) {
    const fs::path& path = DataFile();
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) {
        state.SkipWithError("NumPy is missing (install python3-numpy): the peer is skipped");
        for (auto _ : state) {
        }
        return;
    }
    const std::string command = "/usr/bin/python3 -c \"import numpy, time; "
                                "t, c = time.perf_counter(), time.process_time(); "
                                "a = numpy.loadtxt('" + path.string() + "', skiprows=1, dtype=numpy.float32); "
                                "print(time.perf_counter() - t, time.process_time() - c, a.size)\"";
    for (auto _ : state) {
        std::FILE* p = ::popen(command.c_str(), "r");
        double seconds = 0.0, cpu = 0.0, size = 0.0;
        if (!p || std::fscanf(p, "%lf %lf %lf", &seconds, &cpu, &size) != 3) state.SkipWithError("loadtxt failed");
        if (p) ::pclose(p);
        state.SetIterationTime(seconds);
        state.counters["values"] = size;
        peerSeconds = Fastest(peerSeconds, seconds);
        peerCpu = Fastest(peerCpu, cpu);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}
BENCHMARK(BM_NumpyLoadtxt)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    RegisterAllFamilies();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(DataFile(), ec);
    if (oursSeconds > 0.0 && peerSeconds > 0.0)
        std::printf("Reading 100 MB of columns: loadtxt %.2f s, File Input %.2f s, ratio %.2fx (target >= 2x); "
                    "processor time %.2f s and %.2f s, ratio %.2fx\n",
                    peerSeconds, oursSeconds, peerSeconds / oursSeconds, peerCpu, oursCpu, peerCpu / oursCpu);
    else
        std::printf("No ratio: a side was skipped.\n");
    return 0;
}
