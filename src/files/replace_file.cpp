#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int TemporaryNameAttempts = 100;
constexpr size_t MaxNameInTemporary = 200;  // leaves room for the suffix within a file name's limit

bool Fail(std::string* cause, int error) {
    if (cause) *cause = std::strerror(error);
    return false;
}

// The file a path finally names: a link is replaced through its target.
std::string ResolvedTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// How a replacement through a temporary file ended.
enum class Replacement { Done, FolderRefused, Failed };

// A refusal of the folder rather than a fault of the disk: the file itself may still be writable.
bool FolderRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EBUSY; }

// Writes a temporary file beside `target` and renames it over it. With keepOwner, a file whose owner
// or group the temporary cannot take on counts as refused too.
Replacement ReplaceThroughTemporary(const std::string& target, const struct stat* existing, bool keepOwner,
                                    std::string_view contents, int& error) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < TemporaryNameAttempts; ++attempt) {
        temporary = folder + "." + name.substr(0, MaxNameInTemporary) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = errno;
            return FolderRefusal(error) ? Replacement::FolderRefused : Replacement::Failed;
        }
    }
    if (fd < 0) {
        error = EEXIST;
        return Replacement::Failed;
    }

    const bool regular = existing && S_ISREG(existing->st_mode);
    bool refused = false;
    bool ok = WriteAll(fd, contents);
    if (ok && regular && keepOwner) {
        struct stat made {};
        ok = fstat(fd, &made) == 0;
        if (ok && (made.st_uid != existing->st_uid || made.st_gid != existing->st_gid)) {
            ok = fchown(fd, existing->st_uid, existing->st_gid) == 0;
            refused = !ok;
        }
    }
    // After the owner: a change of owner may clear some permission bits.
    if (ok && regular) ok = fchmod(fd, existing->st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
        refused = FolderRefusal(error);
    }
    if (!ok) {
        unlink(temporary.c_str());
        return refused ? Replacement::FolderRefused : Replacement::Failed;
    }
    return Replacement::Done;
}

// Overwrites the file itself, which keeps its owner, permissions and links.
bool RewriteInPlace(const std::string& target, std::string_view contents, std::string* cause) {
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(cause, errno);
    // Room for the new text first, so that a full disk fails before the old text is touched.
    const int reserved = contents.empty() ? 0 : posix_fallocate(fd, 0, static_cast<off_t>(contents.size()));
    bool ok = reserved != ENOSPC && reserved != EFBIG;
    int error = ok ? 0 : reserved;
    if (ok) {
        ok = WriteAll(fd, contents) && ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && fsync(fd) == 0;
        error = ok ? 0 : errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || Fail(cause, error);
}

bool WriteFile(const std::string& path, std::string_view contents, std::string* cause, bool inPlaceWhenRefused) {
    const std::string target = ResolvedTarget(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && access(target.c_str(), W_OK) != 0) return Fail(cause, errno);
    int error = 0;
    switch (ReplaceThroughTemporary(target, exists ? &existing : nullptr, inPlaceWhenRefused, contents, error)) {
        case Replacement::Done:
            return true;
        case Replacement::FolderRefused:
            if (inPlaceWhenRefused && exists && S_ISREG(existing.st_mode)) return RewriteInPlace(target, contents, cause);
            break;
        case Replacement::Failed:
            break;
    }
    return Fail(cause, error);
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::string_view contents, std::string* cause) {
    return WriteFile(path, contents, cause, false);
}

bool WriteFileReplacingOrInPlace(const std::string& path, std::string_view contents, std::string* cause) {
    return WriteFile(path, contents, cause, true);
}
