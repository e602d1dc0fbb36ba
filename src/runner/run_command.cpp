/*
 * Loads a breadboard without a display, runs one of its controllers and records watched values as
 * CSV rows. The options are checked against the loaded document, then readers are attached to the
 * access points and a CsvWriter becomes the controller's observer. During the RunSession the
 * calling thread polls for Ctrl+C and draws progress, while each reader copies its point's data
 * and the observer callbacks turn those copies into rows. Buffer dumps and the saved document come
 * last. The locals of RunBreadboard are declared so that whatever is referred to outlives its
 * user, so their order matters.
 */
#include "runner/run_command.h"

#include <unistd.h>

#include <csignal>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <algorithm>
#include <ostream>

#include "breadboard/kwdoc.h"
#include "control/ncontrol.h"
#include "control/run_session.h"
#include "framework/access.h"
#include "framework/npalette_view.h"
#include "input/file_input.h"
#include "input/stream_input.h"
#include "platform/app_folders.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "probes/buffer_export.h"
#include "probes/probe.h"

namespace velmora {

namespace {

// A signal handler may portably write only a few kinds of object, and volatile sig_atomic_t is one
// of them. The handler just sets this flag; the polling loop and the file reading callback act on
// it.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

// Ctrl+C asks the run to stop while this lives; the previous handler comes back after.
class InterruptGuard {
public:
    // The flag is cleared before the handler goes in, so an interrupt left from an earlier run
    // can't stop this one, and one that arrives right after installation isn't lost.
    InterruptGuard() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptGuard() { sigaction(SIGINT, &previous_, nullptr); }
    // A copy would put the previous handler back a second time, possibly over one installed in
    // between.
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction previous_ {};
};

// Keeps a copy of what its point hands over: a frame is only valid while its
// sample is computed.
class HeadlessReader : public NAccess {
public:
    // The size is set once and must match the point's element count, because OnDataPointer copies
    // exactly values.size() floats from a bare pointer. Until the first block arrives the values
    // are zeros.
    explicit HeadlessReader(std::int64_t count) : values(static_cast<std::size_t>(count), 0.0f) {}
    bool WantsData() const override { return true; }
    // The block is the point's, whose size was fixed before the run.
    void OnDataPointer(const float* block) override {
        std::copy(block, block + values.size(), values.begin());
    }
    std::vector<float> values;
};

// One --watch option once it is resolved. The reader lives on the heap, so its address stays the
// same when the Watch is moved into the list; the point or the stack below keeps that bare
// address.
struct Watch {
    std::int32_t component = 0;
    std::string name;
    NSpatialAccess* point = nullptr;
    std::int64_t count = 0;  // elements, fixed when the header is written
    std::unique_ptr<HeadlessReader> reader;
    NAccess* stackedOn = nullptr;  // the component of the file the reader stands on, if any
};

// Writes a row of every watched point at the chosen moments, on the run thread.
class CsvWriter : public RunObserver {
public:
    // The moment at which a row is written. Rows hold the values last copied by the readers, so an
    // Epoch row shows the last block handed over in that epoch, not a sum or mean.
    enum class Every { Sample, Exemplar, Epoch };

    // A null csv turns off the header and the rows, but samples are still counted for the progress
    // line. The watches are held by reference, so the list must outlive the writer.
    CsvWriter(std::vector<Watch>& watches, std::ostream* csv, Every every, NStaticControl& control)
        : watches_(watches), csv_(csv), every_(every), control_(control) {}

    // Gives each element its own column, in the order Row writes them. Component 3, point "Out"
    // with two elements gives "3:Out[0],3:Out[1]" after the three counters.
    void WriteHeader() {
        if (!csv_) return;
        *csv_ << "epoch,exemplar,sample";
        for (const Watch& w : watches_)
            for (std::int64_t i = 0; i < w.count; ++i)
                *csv_ << ',' << w.component << ':' << w.name << '[' << i << ']';
        *csv_ << '\n' << std::flush;
    }

    void OnSample() override {
        // The count is read by the thread that draws the progress line. Relaxed order is enough
        // because no other data is published through it.
        samples.fetch_add(1, std::memory_order_relaxed);
        if (every_ == Every::Sample) Row();
    }
    void OnExemplarEnd() override {
        if (every_ == Every::Exemplar) Row();
    }
    void OnEpochEnd() override {
        if (every_ == Every::Epoch) Row();
    }

    std::atomic<std::uint64_t> samples{0};

private:
    // to_chars ignores the stream's locale, so no digit grouping can slip extra commas into a row.
    // The longest 64-bit value takes 20 characters, which fits the 24.
    void Put(std::int64_t v) {
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, v);
        csv_->write(b, r.ptr - b);
    }
    void Row() {
        if (!csv_) return;
        Put(control_.EpochCounter());
        csv_->put(',');
        Put(control_.ExemplarCounter());
        csv_->put(',');
        // Only a dynamic control has a sample counter; for other controllers the column stays in
        // place and holds 0.
        const auto* dynamic = DynamicCast<NDynamicControl>(&control_);
        Put(dynamic ? dynamic->SampleCounter() : 0);
        for (const Watch& w : watches_) {
            for (float v : w.reader->values) {
                char b[32];
                // Without a precision, to_chars writes the shortest text that reads back as the
                // same float: 0.1f becomes "0.1".
                const auto r = std::to_chars(b, b + sizeof b, v);
                csv_->put(',');
                csv_->write(b, r.ptr - b);
            }
        }
        csv_->put('\n');
    }

    std::vector<Watch>& watches_;
    std::ostream* csv_;
    Every every_;
    NStaticControl& control_;
};

// Messages go to the error stream, one line each; the progress line shares it.
class StreamSink final : public MessageSink {
public:
    StreamSink(std::ostream& out, std::mutex& mutex) : out_(out), mutex_(mutex) {}
    void Show(std::string_view text, std::string_view caption, MessageIcon) override {
        // Holding the lock for the whole message keeps a progress line from landing between its
        // caption and its text.
        std::lock_guard lock(mutex_);
        if (!caption.empty()) out_ << caption << ": ";
        out_ << text << '\n';
    }

private:
    std::ostream& out_;
    std::mutex& mutex_;
};

// The members are built from top to bottom and destroyed in reverse. The reporter refers to the
// sink and clock, and the document to the reporter and windows, so doc has to stay last.
struct Headless {
    Headless(std::ostream& err, std::mutex& mutex) : sink(err, mutex) {}
    StreamSink sink;
    SystemClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
};

// Splits at the first colon, so "3:A:B" means component 3 and the name "A:B". A missing number or
// name is refused. On failure the error text is set and nullopt comes back; the reader is left for
// the caller to create.
std::optional<Watch> ParseWatch(const std::string& text, NPaletteView& root, std::string& error) {
    const auto colon = text.find(':');
    Watch w;
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        error = "--watch takes COMPONENT:NAME, not \"" + text + "\"";
        return std::nullopt;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + colon, w.component);
    // from_chars stops at the first character it can't use, so "3x:Out" is caught by comparing end
    // with the colon. A number too large for 32 bits sets ec.
    if (ec != std::errc() || end != text.data() + colon || w.component <= 0) {
        error = "--watch: \"" + text.substr(0, colon) + "\" is not a component number";
        return std::nullopt;
    }
    w.name = text.substr(colon + 1);
    NObject* found = root.FindFirst([&](NObject& o) {
        // The root is skipped, so its own number can't be taken for a component's.
        return &o != &root && o.magicNumber == w.component ? &o : nullptr;
    });
    auto* engine = DynamicCast<NEngine>(found);
    if (!engine) {
        error = "--watch: the breadboard has no component " + std::to_string(w.component);
        return std::nullopt;
    }
    w.point = engine->FindAccessPoint(w.name);
    if (!w.point) {
        error = "--watch: component " + std::to_string(w.component) + " has no \"" + w.name + "\"";
        return std::nullopt;
    }
    // Widening before the multiplication keeps large sizes exact: 70000 by 70000 is 4,900,000,000,
    // beyond 32 bits.
    w.count = std::int64_t{w.point->rows} * w.point->columns;
    // A negative count would turn into a huge size when the reader's vector is made.
    if (w.count < 0) w.count = 0;
    return w;
}

// The storage is looked up before the run, so a wrong number is reported before any time is spent;
// its buffer is read only afterwards.
struct Dump {
    NDataStorage* storage;
    std::string file;
};

// "--dump N FILE" pairs, each naming a data storage by its number.
bool ParseDumps(const std::vector<std::pair<std::string, std::string>>& args, NPaletteView& root,
                std::vector<Dump>& dumps, std::string& error) {
    for (const auto& [text, file] : args) {
        std::int32_t number = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text has to be a positive number, so "12a", "0" and "-4" are all refused.
        if (ec != std::errc() || end != text.data() + text.size() || number <= 0) {
            error = "--dump: \"" + text + "\" is not a component number";
            return false;
        }
        auto* storage = DynamicCast<NDataStorage>(root.FindFirst([&](NObject& o) {
            return &o != &root && o.magicNumber == number ? &o : nullptr;
        }));
        if (!storage) {
            error = "--dump: component " + text + " is no data storage";
            return false;
        }
        dumps.push_back({storage, file});
    }
    return true;
}

// The order of this walk is what --controller counts by: the first one found is number 1.
std::vector<NStaticControl*> Controllers(NPaletteView& root) {
    std::vector<NStaticControl*> list;
    root.ForEach([&](NObject& o) {
        if (auto* c = DynamicCast<NStaticControl>(&o)) list.push_back(c);
    });
    return list;
}

void ShowProgress(std::ostream& err, const NStaticControl& c, std::uint64_t samples,
                  double seconds) {
    const double epochs = c.epochsPerExperiment;
    // Counts finished epochs plus the finished part of the current one. With 10 epochs, epoch
    // counter 2 and 50 of 100 exemplars, done is 2.5 / 10 = 0.25; after 30 s that leaves 30 * 0.75
    // / 0.25 = 90 s.
    const double done = (c.EpochCounter() + double(c.ExemplarCounter()) / c.exemplarsPerEpoch) / epochs;
    const double rate = seconds > 0 ? double(samples) / seconds : 0.0;
    char line[160];
    const double left = done > 0 ? seconds * (1.0 - done) / done : 0.0;
    // The carriage return redraws the same line, and the trailing spaces cover the end of a longer
    // one drawn before.
    std::snprintf(line, sizeof line, "\repoch %d of %d  %.0f samples/s  %.0f s left   ",
                  c.EpochCounter() + 1, c.epochsPerExperiment, rate, left);
    err << line << std::flush;
}

// A File Input reading its files before the run: samples so far, of at most.
void ShowReading(std::ostream& err, std::uint64_t samples, std::uint64_t most) {
    char line[160];
    // Taking the larger number keeps the bound from falling below the samples already read.
    std::snprintf(line, sizeof line, "\rreading file data: %llu samples (of at most %llu)   ",
                  static_cast<unsigned long long>(samples), static_cast<unsigned long long>(std::max(samples, most)));
    err << line << std::flush;
}

}  // namespace

int RunBreadboard(const RunOptions& options, std::ostream& out, std::ostream& err) {
    (void)out;
    // From the start: an interrupt while loading stops the run before its first sample.
    InterruptGuard guard;
    // Stream files go to this run's own folder, removed with what is left in it.
    InstanceTempFolder temp(AppFolders::FromEnvironment({}).tempBase, static_cast<long>(::getpid()));
    // Resets the stream folder on every way out. It is declared after temp, so the reset happens
    // before the folder is removed.
    struct StreamFolderScope {
        explicit StreamFolderScope(const std::filesystem::path& p) {
            if (!p.empty()) SetStreamFolder(p);
        }
        ~StreamFolderScope() { SetStreamFolder({}); }
    } streamFolder(temp.Path());
    // Declared before the document, so it outlives the sink and the progress callbacks that refer
    // to it.
    std::mutex errMutex;
    Headless h(err, errMutex);
    if (auto failure = h.doc.Open(options.file)) {
        err << *failure << '\n';
        return 1;
    }
    NPaletteView& root = *h.doc.GetRoot();
    const std::vector<NStaticControl*> controllers = Controllers(root);
    if (controllers.empty()) {
        err << "The breadboard holds no controller to run.\n";
        return 2;
    }
    if (options.controller == 0 && controllers.size() > 1) {
        err << "The breadboard holds " << controllers.size()
            << " controllers; choose one with --controller.\n";
        return 2;
    }
    // The negative test has to come first: cast to an unsigned size, -1 would become a huge
    // number.
    if (options.controller < 0 || static_cast<std::size_t>(options.controller) > controllers.size()) {
        err << "There is no controller " << options.controller << "; the breadboard holds "
            << controllers.size() << ".\n";
        return 2;
    }
    NStaticControl& control = *controllers[options.controller == 0 ? 0 : options.controller - 1];
    if (options.epochs) control.SetEpochs(*options.epochs);

    std::vector<Dump> dumps;
    if (std::string error; !ParseDumps(options.dumps, root, dumps, error)) {
        err << error << '\n';
        return 2;
    }

    std::ofstream csvFile;
    if (!options.csv.empty()) {
        // Opened before the run, so a path that can't be written is reported without waiting for
        // the results.
        csvFile.open(options.csv, std::ios::binary | std::ios::trunc);
        if (!csvFile) {
            err << "Cannot write " << options.csv << ".\n";
            return 1;
        }
    }
    std::vector<Watch> watches;
    // Every reader lets go of its point before the breadboard goes.
    struct Detach {
        std::vector<Watch>& list;
        ~Detach() {
            // Undoes the attachments in reverse. A point watched twice has the second reader
            // stacked on the first, so the second is taken off before the first.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                if (it->stackedOn)
                    it->stackedOn->stackedAccess = nullptr;
                else if (it->point->attached == it->reader.get())
                    it->point->Attach(it->name, nullptr);
            }
        }
    } detach{watches};
    for (const std::string& text : options.watches) {
        std::string error;
        auto w = ParseWatch(text, root, error);
        if (!w) {
            err << error << '\n';
            return 2;
        }
        w->reader = std::make_unique<HeadlessReader>(w->count);
        if (!w->point->attached) {
            w->point->Attach(w->name, w->reader.get());
        } else {
            // The point has a component of its own: the reader stands at the top of its stack.
            NAccess* top = w->point->attached;
            while (top->stackedAccess) top = top->stackedAccess;
            top->stackedAccess = w->reader.get();
            w->stackedOn = top;
        }
        watches.push_back(std::move(*w));
    }
    // Any text other than "epoch" or "exemplar" selects a row per sample.
    const auto every = options.every == "epoch"      ? CsvWriter::Every::Epoch
                       : options.every == "exemplar" ? CsvWriter::Every::Exemplar
                                                     : CsvWriter::Every::Sample;
    CsvWriter writer(watches, csvFile.is_open() ? &csvFile : nullptr, every, control);
    writer.WriteHeader();
    control.observer = &writer;

    // Reading a large data file shows its progress, and Ctrl+C cancels it.
    const bool showProgress = options.progress && !options.quiet;
    root.ForEach([&](NObject& o) {
        if (auto* input = DynamicCast<NFile>(&o))
            input->progress = [&err, &errMutex, showProgress](std::uint64_t samples, std::uint64_t most) {
                if (showProgress) {
                    std::lock_guard lock(errMutex);
                    ShowReading(err, samples, most);
                }
                // Returning false cancels the reading. This is how Ctrl+C takes effect while files
                // are read, with or without a progress line.
                return interrupted == 0;
            };
    });

    bool wasInterrupted = false;
    bool prepared = true;
    {
        RunSession session(control);
        const auto start = std::chrono::steady_clock::now();
        session.Start(RunSession::Kind::Run);
        // Wakes at least every 200 ms to look at the flag and redraw the progress. Stop is
        // requested once, and the loop goes on until the session reports its end.
        while (!session.WaitFor(std::chrono::milliseconds(200))) {
            if (interrupted && !wasInterrupted) {
                wasInterrupted = true;
                session.Stop();
            }
            if (options.progress && !options.quiet) {
                const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
                std::lock_guard lock(errMutex);
                ShowProgress(err, control, writer.samples.load(std::memory_order_relaxed),
                             elapsed.count());
            }
        }
        // Catches an interrupt that came after the loop's last look at the flag.
        wasInterrupted = wasInterrupted || interrupted;
        prepared = session.LastPrepared();
        if (options.progress && !options.quiet) err << '\n';
    }
    // The writer is a local object, so the controller must not keep its address past this
    // function.
    control.observer = nullptr;
    if (csvFile.is_open()) {
        // Closing flushes what is still buffered, so a full disk may show up only here; the stream
        // is therefore tested again after the close.
        csvFile.close();
        if (!csvFile) {
            err << "Cannot write " << options.csv << ".\n";
            return 1;
        }
    }
    // Dumps and the save also happen after an interrupted run, with the state it had reached. The
    // first failure ends the function with 1, and later files aren't written.
    for (const Dump& d : dumps) {
        BufferSnapshot data;
        d.storage->Buffer().TakeSnapshot(data);
        if (std::string failure = WriteBufferFile(data, d.file); !failure.empty()) {
            err << failure << '\n';
            return 1;
        }
    }
    if (!options.save.empty()) {
        if (auto failure = h.doc.Save(options.save)) {
            err << *failure << '\n';
            return 1;
        }
    }
    // A refused run returns 2 even if an interrupt came as well.
    if (!prepared) return 2;
    return wasInterrupted ? 130 : 0;
}

}  // namespace velmora
