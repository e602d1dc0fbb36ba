/*
 * Works out the configuration, data and temporary folders from the environment, seeds the settings
 * file from a template, and gives a running instance a folder named after its process id.
 * FromEnvironment creates nothing; it only answers paths. InstanceTempFolder makes both its base
 * and its own folder private, and its destructor removes the latter. RemoveStale handles folders
 * left by processes that ended without doing so, going by the id in the name.
 */
#include "platform/app_folders.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstancePrefix = "instance-";

// An empty variable counts as unset.
fs::path FromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? fs::path(v) : fs::path();
}

fs::path Home() {
    fs::path home = FromEnv("HOME");
    return home.empty() ? fs::temp_directory_path() : home;
}

// Makes dir (mode 0700) and checks that it is a real folder owned by us that
// nobody else may enter.
bool MakePrivateFolder(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // lstat does not follow links, so a symbolic link in place of the folder is refused.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder that already existed may carry wider rights, which its owner can take back with
    // chmod.
    return (st.st_mode & 077) == 0 || ::chmod(dir.c_str(), 0700) == 0;
}

}  // namespace

AppFolders AppFolders::FromEnvironment(const fs::path& programDir) {
    AppFolders f;
    f.config = FromEnv("VELMORA_CONFIG_DIR");
    if (f.config.empty()) {
        fs::path base = FromEnv("XDG_CONFIG_HOME");
        // A relative XDG path is ignored, whereas VELMORA_CONFIG_DIR is taken as it stands.
        if (base.empty() || base.is_relative()) base = Home() / ".config";
        f.config = base / "velmora";
    }
    f.data = FromEnv("VELMORA_DATA_DIR");
    if (f.data.empty()) {
        // A build tree has the data files beside the program; an installed one under share/.
        std::error_code ec;
        // The 1024 template serves as the mark of a build tree; a failed check counts as an
        // installed program.
        f.data = fs::exists(programDir / SettingsTemplateName(1024), ec)
                     ? programDir
                     : programDir.parent_path() / "share" / "velmora";
    }
    f.tempBase = FromEnv("VELMORA_TEMP_DIR");
    if (f.tempBase.empty()) {
        const fs::path runtime = FromEnv("XDG_RUNTIME_DIR");
        if (!runtime.empty() && runtime.is_absolute()) {
            f.tempBase = runtime / "velmora";
        } else {
            fs::path cache = FromEnv("XDG_CACHE_HOME");
            if (cache.empty() || cache.is_relative()) cache = Home() / ".cache";
            f.tempBase = cache / "velmora" / "tmp";
        }
    }
    return f;
}

std::string SettingsTemplateName(int screenWidth) {
    if (screenWidth == 640) return "kw640.ini";
    if (screenWidth == 800) return "kw800.ini";
    return "kw1024.ini";
}

int SeedSettingsFile(const fs::path& settingsFile, const fs::path& templateFile) {
    std::error_code ec;
    // The link itself is looked at, so even a dangling symbolic link counts as an existing file
    // and is left alone.
    if (fs::exists(fs::symlink_status(settingsFile, ec))) return 0;
    int error = 0;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(templateFile, error);
    if (error == ENOENT) return 0;
    if (error != 0) return error;
    fs::create_directories(settingsFile.parent_path(), ec);
    if (ec) return ec.value();
    return WriteFileAtomically(settingsFile, bytes);
}

bool ProcessIsAlive(long pid) {
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs
    // to someone else. Ids of 0 or less are refused above because kill would address process
    // groups with them.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

InstanceTempFolder::InstanceTempFolder(const fs::path& base, long pid) {
    std::error_code ec;
    fs::create_directories(base, ec);
    if (!MakePrivateFolder(base)) return;
    const fs::path dir = base / (kInstancePrefix + std::to_string(pid));
    // A folder left by a dead instance that had our number is emptied first.
    fs::remove_all(dir, ec);
    // path_ is set only on success; while it is empty the destructor removes nothing.
    if (MakePrivateFolder(dir)) path_ = dir;
}

InstanceTempFolder::~InstanceTempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

int InstanceTempFolder::RemoveStale(const fs::path& base) {
    std::error_code ec;
    struct stat baseStat {};
    // Only inside a folder that is ours alone.
    if (::lstat(base.c_str(), &baseStat) != 0 || !S_ISDIR(baseStat.st_mode) ||
        baseStat.st_uid != ::geteuid())
        return 0;
    // The names are collected first, so that no folder is removed while the iterator is still
    // walking the base.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    int removed = 0;
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        const std::string_view prefix(kInstancePrefix);
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        const auto [end2, err] = std::from_chars(first, last, pid);
        // The whole rest of the name must be a number: instance-4711 is a candidate, instance-47x
        // is left.
        if (err != std::errc() || end2 != last || pid <= 0 || ProcessIsAlive(pid)) continue;
        struct stat st {};
        if (::lstat(entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        std::error_code rm;
        fs::remove_all(entry, rm);
        if (!rm) ++removed;
    }
    return removed;
}

}  // namespace velmora
