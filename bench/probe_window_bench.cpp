// Watching training in the desktop: the trained 64-32-10 network of
// two_layer_network.h run as the desktop runs it, on a run thread of its own
// while this thread runs the event loop, with a Data Storage and a MegaScope
// on its output and a second pair on the criterion's "Average Cost", both
// scope windows open on Qt's offscreen platform and repainting from
// snapshots; against the same run headless, in one run of the benchmark.
// Prints the ratio of the two (the target: within 10 %).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/families.h"
#include "control/run_session.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "shell/content_pane.h"
#include "shell/qt_display_window.h"
#include "two_layer_network.h"

namespace {

using namespace velmora;

constexpr int kBatch = 8192;  // samples per run: one epoch of this many exemplars

// Seconds per run of each side, one entry per repetition.
std::vector<double> headlessSeconds, windowedSeconds;

struct Board {
    explicit Board(bool watched)
        : doc(reporter, watched ? static_cast<WindowFactory&>(qt) : headless),
          net(doc, kBatch, true) {
        if (!net.ok || !watched) return;
        ok = net.Watch(*net.output, "Activity", 1000) &&
             net.Watch(*net.criterion, "Average Cost", 1000);
    }
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory headless;
    QtWindowFactory qt;
    KWdoc doc;
    bench::TwoLayerNetwork net;
    bool ok = true;
};

int Repaints() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (const ContentPane* pane : w->findChildren<ContentPane*>()) n += pane->Repaints();
    return n;
}

void Train(benchmark::State& state, bool watched) {
    Board b(watched);
    if (!b.net.ok || !b.ok) {
        state.SkipWithError("network not built");
        return;
    }
    QApplication::processEvents();  // the windows come up before the clock starts
    const int repaintsBefore = Repaints();
    RunSession session(*b.net.control);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (watched) {
            // The desktop's thread waits in its event loop, repainting, until the run ends.
            QEventLoop loop;
            session.onFinished = [&loop] {
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            };
            if (!session.Start(RunSession::Kind::Run)) state.SkipWithError("run refused");
            loop.exec();
        } else if (!session.Start(RunSession::Kind::Run)) {
            state.SkipWithError("run refused");
        }
        session.Wait();
        if (!session.LastPrepared()) state.SkipWithError("run not prepared");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (watched ? windowedSeconds : headlessSeconds)
        .push_back(seconds / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kBatch);
    if (watched) state.counters["repaints"] = Repaints() - repaintsBefore;
}

void Headless(benchmark::State& state) {
    Train(state, false);
}
void WithScopeWindows(benchmark::State& state) {
    Train(state, true);
}

BENCHMARK(Headless)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WithScopeWindows)->UseRealTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterAllFamilies();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (headlessSeconds.empty() || windowedSeconds.empty()) {
        std::printf("No ratio: a side was skipped.\n");
        return 0;
    }
    const double h = Median(headlessSeconds), w = Median(windowedSeconds);
    std::printf(
        "Training 64-32-10 with two scope windows open: %.2f ms per epoch of %d, headless %.2f ms; "
        "ratio %.3f (target <= 1.10), medians of %zu and %zu runs\n",
        w * 1e3, kBatch, h * 1e3, w / h, windowedSeconds.size(), headlessSeconds.size());
    return 0;
}
