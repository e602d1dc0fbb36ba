#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>

#include "platform/app_folders.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryPrefix = ".velmora-save-";
// Host names are cut to this, so a temporary name stays far below any name limit.
constexpr std::size_t kMaxHostChars = 64;
// More links than this in a row is a loop, as the system counts.
constexpr int kMaxLinkHops = 40;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int Close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

// 0 for a regular file, else the errno value that refuses it.
int RegularFileError(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

const std::string& HostName() {
    static const std::string host = [] {
        char buffer[256] = {};
        std::string name;
        if (::gethostname(buffer, sizeof buffer - 1) == 0) {
            for (const char* c = buffer; *c && name.size() < kMaxHostChars; ++c) {
                const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                                   (*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '_';
                name += plain ? *c : '_';
            }
        }
        return name.empty() ? std::string("host") : name;
    }();
    return host;
}

// Follows links from path to the name a save writes: a regular file, a new
// name, or something the save will refuse. Answers 0 or an errno value.
int ResolveLinks(const fs::path& path, fs::path& target) {
    target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) return ec.value();
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return ELOOP;
}

// Temporary files of saves whose process is gone: ours by name, host and
// owner, and plain files; anything else in the folder is left alone.
void RemoveStaleTemporaries(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto pid = SaveTemporaryOwner(name);
        if (!pid || *pid == static_cast<long>(::getpid()) || ProcessIsAlive(*pid)) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        stale.push_back(it->path());
    }
    for (const fs::path& p : stale) ::unlink(p.c_str());
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path, int& error, std::uint64_t maxBytes) {
    error = 0;
    // Refused before opening: opening a device or a pipe may block or act.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return {};
    }
    if ((error = RegularFileError(st)) != 0) return {};
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return {};
    }
    // The name may have been replaced in between; what was opened decides.
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return {};
    }
    if ((error = RegularFileError(st)) != 0) return {};
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        error = EFBIG;
        return {};
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return {};
        }
        if (n == 0) break;
        // A file that grows while it is read stops at the bound all the same.
        if (bytes.size() + static_cast<std::uint64_t>(n) > maxBytes) {
            error = EFBIG;
            return {};
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::string SaveTemporaryName(long pid, unsigned serial) {
    return std::string(kTemporaryPrefix) + std::to_string(pid) + "-" + std::to_string(serial) +
           "@" + HostName();
}

std::optional<long> SaveTemporaryOwner(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
    name.remove_prefix(kTemporaryPrefix.size());
    long pid = 0;
    unsigned serial = 0;
    const char* p = name.data();
    const char* last = name.data() + name.size();
    auto r = std::from_chars(p, last, pid);
    if (r.ec != std::errc() || r.ptr == p || pid <= 0 || r.ptr == last || *r.ptr != '-')
        return std::nullopt;
    p = r.ptr + 1;
    r = std::from_chars(p, last, serial);
    if (r.ec != std::errc() || r.ptr == p || r.ptr == last || *r.ptr != '@') return std::nullopt;
    if (std::string_view(r.ptr + 1, static_cast<std::size_t>(last - r.ptr - 1)) != HostName())
        return std::nullopt;
    return pid;
}

int WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (path.empty()) return ENOENT;
    fs::path target;
    if (const int error = ResolveLinks(path, target)) return error;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (const int error = RegularFileError(existing)) return error;
        if (::access(target.c_str(), W_OK) != 0) return errno;
    }

    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    RemoveStaleTemporaries(dir);
    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temporary = dir / SaveTemporaryName(static_cast<long>(::getpid()), counter++);
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return errno;
    }
    if (raw < 0) return EEXIST;
    Fd fd(raw);
    auto fail = [&](int err) {
        ::unlink(temporary.c_str());
        return err;
    };
    if (exists) {
        // Owner before mode: a change of owner clears the set-id bits. Where
        // the owner or group could not be kept, its set-id bit would grant this
        // user's rights instead: it goes.
        if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd.get(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // The file is ours now, with our group: kept as far as we may.
        }
        struct stat now {};
        if (::fstat(fd.get(), &now) != 0) return fail(errno);
        mode_t mode = existing.st_mode & 07777;
        if (now.st_uid != existing.st_uid) mode &= ~mode_t{S_ISUID};
        if (now.st_gid != existing.st_gid) mode &= ~mode_t{S_ISGID};
        if (::fchmod(fd.get(), mode) != 0) return fail(errno);
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (fd.Close() != 0) return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

    // Make the rename itself durable; a failure here loses nothing already written.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return 0;
}

void IgnoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace velmora
