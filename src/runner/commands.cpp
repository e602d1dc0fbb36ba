/*
 * Parses the command line and carries out one of four subcommands on breadboard files. The
 * commands new, info and resave each build a document without real windows, work on it and return
 * 0, or 1 with a message when opening or saving fails. The run command passes its options to
 * RunBreadboard and returns that function's status. Errors in the arguments give 2.
 */
#include "runner/commands.h"

#include <unistd.h>

#include <ostream>

#include <CLI/CLI.hpp>

#include "breadboard/kwdoc.h"
#include "framework/nobject.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "runner/run_command.h"

namespace velmora {

namespace {

// Messages go to standard error as they would to a message box.
struct Headless {
    // The order of these members matters: the reporter is built from the sink and clock, and the
    // document from the reporter and windows. Destruction runs in reverse, so the document goes
    // first, while what it was built from still exists.
    StderrMessageSink sink;
    SystemClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
};

// Prints a parent before its children, two spaces deeper per level, so a grandchild of the root is
// indented by four.
void PrintTree(NObject& object, int depth, std::ostream& out) {
    Description fields;
    object.Describe(fields);
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << object.GetRuntimeClass().name;
    for (const auto& [label, value] : fields) out << ' ' << label << '=' << value;
    out << '\n';
    for (NObject* child : object.Children()) PrintTree(*child, depth + 1, out);
}

int Fail(std::ostream& err, const std::string& message) {
    err << message << '\n';
    return 1;
}

int New(const std::string& path, std::ostream& err) {
    Headless h;
    h.doc.New();
    if (auto failure = h.doc.Save(path)) return Fail(err, *failure);
    return 0;
}

int Info(const std::string& path, std::ostream& out, std::ostream& err) {
    Headless h;
    if (auto failure = h.doc.Open(path)) return Fail(err, *failure);
    NPaletteView& root = *h.doc.GetRoot();
    std::size_t count = 0;
    root.ForEach([&count](NObject&) { ++count; });
    // The count includes the root, which is not reported as a component: 3 visited objects print
    // as "2 components", and 2 as "1 component".
    out << "breadboard " << h.doc.width << " x " << h.doc.height << ", " << count - 1
        << (count == 2 ? " component\n" : " components\n");
    PrintTree(root, 0, out);
    return 0;
}

int Resave(const std::string& in, const std::string& outPath, std::ostream& err) {
    Headless h;
    // A failed read returns before the save, so the output file is not touched.
    if (auto failure = h.doc.Open(in)) return Fail(err, *failure);
    if (auto failure = h.doc.Save(outPath)) return Fail(err, *failure);
    return 0;
}

// A progress line only where someone watches it.
bool ProgressWanted() {
    return ::isatty(STDERR_FILENO) != 0;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"Breadboard files from the command line.", "velmora-run"};
    // Exactly one subcommand is required, which is why the code after parsing can treat whatever
    // is not new, info or resave as run.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("velmora-run ") + VELMORA_RUN_VERSION);

    // CLI11 keeps references to these variables and fills them while parsing, so they must outlive
    // the parse call. Three subcommands can share path because a single one is chosen.
    std::string path, outPath;
    CLI::App* newCmd = app.add_subcommand("new", "write an empty breadboard");
    newCmd->add_option("FILE", path, "the breadboard to write")->required();
    CLI::App* infoCmd = app.add_subcommand("info", "print the component tree of a breadboard");
    infoCmd->add_option("FILE", path, "the breadboard to read")->required();
    CLI::App* resaveCmd = app.add_subcommand("resave", "read a breadboard and write it back");
    resaveCmd->add_option("IN", path, "the breadboard to read")->required();
    resaveCmd->add_option("OUT", outPath, "where to write it")->required();

    RunOptions run;
    CLI::App* runCmd = app.add_subcommand("run", "run a breadboard's controller to its end");
    runCmd->add_option("FILE", run.file, "the breadboard to run")->required();
    runCmd->add_option("--controller", run.controller,
                       "which controller, numbered in the breadboard's order from 1 "
                       "(the only one by default)")
        ->check(CLI::PositiveNumber);
    runCmd->add_option("--epochs", run.epochs, "epochs per experiment for this run")
        ->check(CLI::PositiveNumber);
    runCmd->add_option("--save", run.save, "write the breadboard here after the run");
    runCmd->add_option("--watch", run.watches,
                       "COMPONENT:NAME, the access point NAME (\"Activity\", \"Weights\", ...) "
                       "of component number COMPONENT, as `info` shows it");
    runCmd->add_option("--csv", run.csv, "write what the watched points show here, one row at a time");
    runCmd->add_option("--every", run.every, "a row per sample, exemplar or epoch")
        ->check(CLI::IsMember({"sample", "exemplar", "epoch"}));
    runCmd->add_option("--dump", run.dumps,
                       "N FILE: after the run, write the buffer of data storage N (CSV, or "
                       "NumPy when FILE ends in .npy); repeatable");
    runCmd->add_flag("--quiet", run.quiet, "no progress line");

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as exceptions, with status 0, and exit prints
        // their text. Other parse errors are folded into 2, which keeps them apart from the 1 of a
        // failed file operation.
        const int status = app.exit(e, out, err);
        return status == 0 ? 0 : 2;
    }
    if (*newCmd) return New(path, err);
    if (*infoCmd) return Info(path, out, err);
    if (*resaveCmd) return Resave(path, outPath, err);
    // Whether a terminal is attached is not an option, so it is filled in here; --quiet travels
    // separately in the same options.
    run.progress = ProgressWanted();
    return RunBreadboard(run, out, err);
}

}  // namespace velmora
