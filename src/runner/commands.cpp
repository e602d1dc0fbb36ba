#include "runner/commands.h"

#include <ostream>

#include "breadboard/kwdoc.h"
#include "framework/nobject.h"
#include "platform/display_window.h"
#include "platform/messages.h"

namespace velmora {

namespace {

constexpr const char* kUsage =
    "usage: velmora-run COMMAND ...\n"
    "  new FILE        write an empty breadboard\n"
    "  info FILE       print the component tree of a breadboard\n"
    "  resave IN OUT   read a breadboard and write it back\n"
    "  --version       print the version\n";

// Messages go to standard error as they would to a message box.
struct Headless {
    StderrMessageSink sink;
    SystemClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
};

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
    out << "breadboard " << h.doc.width << " x " << h.doc.height << ", " << count - 1
        << (count == 2 ? " component\n" : " components\n");
    PrintTree(root, 0, out);
    return 0;
}

int Resave(const std::string& in, const std::string& outPath, std::ostream& err) {
    Headless h;
    if (auto failure = h.doc.Open(in)) return Fail(err, *failure);
    if (auto failure = h.doc.Save(outPath)) return Fail(err, *failure);
    return 0;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 2 && args[0] == "new") return New(args[1], err);
    if (args.size() == 2 && args[0] == "info") return Info(args[1], out, err);
    if (args.size() == 3 && args[0] == "resave") return Resave(args[1], args[2], err);
    err << kUsage;
    return 2;
}

}  // namespace velmora
