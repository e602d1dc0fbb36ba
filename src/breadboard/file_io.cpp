#include "breadboard/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>

namespace velmora {

namespace {

// Breadboards are small; anything this large is not one of ours.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

std::string Substitute(std::string_view text, const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
            out += path;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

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

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, int& error) {
    error = 0;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return {};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return {};
    }
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return {};
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return {};
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            error = EFBIG;
            return {};
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

int WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Saving through a link replaces the file it points at, not the link.
    fs::path target =
        fs::is_symlink(fs::symlink_status(path, ec)) ? fs::weakly_canonical(path, ec) : path;
    if (ec) target = path;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
    if (exists && ::access(target.c_str(), W_OK) != 0) return errno;

    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temporary = dir / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) +
                           "-" + std::to_string(counter++));
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return errno;
    }
    if (raw < 0) return EEXIST;
    Fd fd(raw);
    auto fail = [&](int err) {
        ::unlink(temporary.c_str());
        return err;
    };
    if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail(errno);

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

std::string OpenErrorMessage(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            return Substitute(
                "%1\nCannot find this file.\nPlease verify that the correct path and file name are "
                "given.",
                path);
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
            return Substitute("Unable to read from %1, it is opened by someone else.", path);
        default:
            return Substitute("An unexpected error occurred while reading %1.", path);
    }
}

std::string SaveErrorMessage(int error, const std::string& path) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Destination disk drive is full.";
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
            return Substitute("Unable to write to %1, it is read-only or opened by someone else.",
                              path);
        default:
            return Substitute("An unexpected error occurred while writing %1.", path);
    }
}

}  // namespace velmora
