#include "FileIo.h"

#include <cerrno>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#endif

namespace life {

namespace {

[[noreturn]] void ThrowIoError(int errorNumber) {
    throw FileError(IoErrorText(errorNumber));
}

[[noreturn]] void ThrowIoError(const std::error_code& code) {
    throw FileError(IoErrorText(code));
}

// errno after a failed call, never 0 (some C libraries leave it unset).
int LastError() {
    return errno != 0 ? errno : EIO;
}

// ---- The calls that differ between systems -------------------------------------

#ifdef _WIN32
using FileStat = struct _stat64;
constexpr int NoWaiting = 0;  // no FIFOs or terminals to wait on in the file system
constexpr int NotInherited = _O_NOINHERIT | _O_BINARY;

int OpenDescriptor(const std::filesystem::path& path, int flags, int mode = 0) {
    return _wopen(path.c_str(), flags | NotInherited, mode);
}
int StatOf(const std::filesystem::path& path, FileStat& info) {
    return _wstat64(path.c_str(), &info);
}
int StatOf(int fd, FileStat& info) {
    return _fstat64(fd, &info);
}
bool IsRegular(const FileStat& info) {
    return (info.st_mode & _S_IFMT) == _S_IFREG;
}
bool IsFolder(const FileStat& info) {
    return (info.st_mode & _S_IFMT) == _S_IFDIR;
}
// The C runtime gives neither inode numbers nor link counts.
bool SameFile(const FileStat&, const FileStat&) {
    return true;
}
std::uintmax_t LinkCount(const std::filesystem::path& path, const FileStat&) {
    std::error_code error;
    const std::uintmax_t count = std::filesystem::hard_link_count(path, error);
    return error ? 1 : count;
}
long long WriteSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long long ReadSome(int fd, unsigned char* data, std::size_t size) {
    return _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
bool IsFifo(const FileStat& info) {
    return (info.st_mode & _S_IFMT) == _S_IFIFO;
}
// No FIFO in the file system waits for a writer.
bool EndedBeforeAWriterCame(int) {
    return false;
}
void WaitUntilReady(int, bool, int = -1) {}
constexpr int StandardInputNumber = 0;
constexpr int StandardOutputNumber = 1;
bool Truncate(int fd, std::size_t size) {
    return _chsize(fd, static_cast<long>(size)) == 0;
}
bool SyncToDisk(int fd) {
    return _commit(fd) == 0;
}
int CloseDescriptor(int fd) {
    return _close(fd);
}
void ClearNoWaiting(int) {}
constexpr int NewFileMode = _S_IREAD | _S_IWRITE;
#else
using FileStat = struct stat;
constexpr int NoWaiting = O_NONBLOCK | O_NOCTTY;
constexpr int NotInherited = O_CLOEXEC;

int OpenDescriptor(const std::filesystem::path& path, int flags, int mode = 0) {
    int fd;
    do fd = ::open(path.c_str(), flags | NotInherited, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}
int StatOf(const std::filesystem::path& path, FileStat& info) {
    return ::stat(path.c_str(), &info);
}
int StatOf(int fd, FileStat& info) {
    return ::fstat(fd, &info);
}
bool IsRegular(const FileStat& info) {
    return S_ISREG(info.st_mode);
}
bool IsFolder(const FileStat& info) {
    return S_ISDIR(info.st_mode);
}
bool SameFile(const FileStat& a, const FileStat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
std::uintmax_t LinkCount(const std::filesystem::path&, const FileStat& info) {
    return info.st_nlink;
}
long long WriteSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
long long ReadSome(int fd, unsigned char* data, std::size_t size) {
    return ::read(fd, data, size);
}
bool IsFifo(const FileStat& info) {
    return S_ISFIFO(info.st_mode);
}
// A FIFO read without waiting ends at once when it has no writer; it hangs
// up only once a writer has come and gone since it was opened.
bool EndedBeforeAWriterCame(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 0 || !(ready.revents & POLLHUP);
}
// For a stream set not to wait, which says "try again" instead; without a
// time limit in milliseconds, for as long as it takes.
void WaitUntilReady(int fd, bool forWriting, int limit = -1) {
    pollfd ready{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    ::poll(&ready, 1, limit);
}
constexpr int StandardInputNumber = STDIN_FILENO;
constexpr int StandardOutputNumber = STDOUT_FILENO;
bool Truncate(int fd, std::size_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
// Pushes the written bytes to the device so that a rename never exposes a
// file whose contents are still only in memory.
bool SyncToDisk(int fd) {
    return ::fsync(fd) == 0;
}
int CloseDescriptor(int fd) {
    return ::close(fd);
}
void ClearNoWaiting(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
constexpr int NewFileMode = 0666;  // less the user's umask, as for any new file
#endif

// A stream set not to wait that has no room, or no bytes, yet.
bool SaysTryAgain(int error) {
#ifdef EWOULDBLOCK
    if (error == EWOULDBLOCK) return true;
#endif
    return error == EAGAIN;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) CloseDescriptor(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        Reset(other.Release());
        return *this;
    }

    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd) {
        if (fd_ >= 0) CloseDescriptor(fd_);
        fd_ = fd;
    }
    // Closing can be the first to report a failed write.
    void Close() {
        errno = 0;
        if (CloseDescriptor(Release()) != 0) ThrowIoError(LastError());
    }

  private:
    int fd_;
};

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        errno = 0;
        const long long count = WriteSome(fd, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && SaysTryAgain(errno)) {  // a stream set not to wait
            WaitUntilReady(fd, true);
            continue;
        }
        ThrowIoError(LastError());
    }
}

void SyncAndClose(Descriptor& file) {
    errno = 0;
    if (!SyncToDisk(file.Get())) ThrowIoError(LastError());
    file.Close();
}

// Gives the new file what the one it replaces had: owner and group where we
// may set them, then the mode (a change of owner can clear set-id bits), then
// the access list, which carries the mode's bits with it.
void CopyAttributes([[maybe_unused]] int from, [[maybe_unused]] int to,
                    [[maybe_unused]] const FileStat& info) {
#ifndef _WIN32
    if (::fchown(to, info.st_uid, info.st_gid) != 0 &&
        ::fchown(to, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Not permitted: the file becomes ours, as any file we create would.
    }
    ::fchmod(to, info.st_mode & 07777);
#ifdef __linux__
    char list[4096];
    const ssize_t size = ::fgetxattr(from, "system.posix_acl_access", list, sizeof list);
    if (size > 0)
        ::fsetxattr(to, "system.posix_acl_access", list, static_cast<std::size_t>(size), 0);
#endif
#endif
}

// A new file beside the target, removed again unless it was moved over it.
class ScratchFile {
  public:
    ~ScratchFile() {
        file_.Reset(-1);
        if (created_ && !committed_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

    // 0, or the error number when no file can be made there.
    int Create(const std::filesystem::path& target) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Built from the native name: no conversion that could fail on its characters.
            std::filesystem::path name(".");
            name += target.filename().native();
            std::string suffix(1, '.');
            suffix.append(std::to_string(random() % 1000000000ull)).append(".tmp");
            name += suffix;
            path_ = target.parent_path() / name;
            // Exclusive: never reuse a name someone else holds.
            file_.Reset(OpenDescriptor(path_, O_WRONLY | O_CREAT | O_EXCL, NewFileMode));
            if (file_.Get() >= 0) {
                created_ = true;
                return 0;
            }
            if (errno != EEXIST) return LastError();
        }
        return EEXIST;
    }

    int Get() const { return file_.Get(); }

    void Write(std::string_view contents) {
        WriteAll(file_.Get(), contents);
        SyncAndClose(file_);
    }

    // 0, or the error number when the target cannot be replaced.
    int MoveOver(const std::filesystem::path& target) {
        std::error_code error;
        std::filesystem::rename(path_, target, error);
        if (error) {
            const std::error_condition condition = error.default_error_condition();
            return condition.category() == std::generic_category() ? condition.value() : EIO;
        }
        committed_ = true;
        return 0;
    }

  private:
    std::filesystem::path path_;
    Descriptor file_{-1};
    bool created_ = false;
    bool committed_ = false;
};

bool MayNotChangeFolder(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Where writing through `path` lands: symbolic links at its end followed one
// by one, to a target that may not exist yet.
std::filesystem::path FinalTarget(const std::filesystem::path& path) {
    std::filesystem::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error)))
            return target;
        const std::filesystem::path link = std::filesystem::read_symlink(target, error);
        if (error) ThrowIoError(error);
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    ThrowIoError(ELOOP);
}

#ifndef _WIN32
// The standard stream (output or error) that `path` names, or -1. Through
// "/dev/stdout" a pipe or terminal is reached that could neither be opened
// again everywhere nor be replaced.
int StandardStreamNamed(const std::filesystem::path& path) {
    FileStat info;
    if (StatOf(path, info) != 0) return -1;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        FileStat stream;
        if (StatOf(fd, stream) == 0 && SameFile(stream, info)) return fd;
    }
    return -1;
}

// Whether `path` is the device that keeps nothing: writing to it is left
// out, since nothing would be kept and opening it could only fail.
bool IsNullDevice(const std::filesystem::path& path) {
    FileStat info, null;
    return StatOf(path, info) == 0 && S_ISCHR(info.st_mode) && StatOf("/dev/null", null) == 0 &&
           S_ISCHR(null.st_mode) && info.st_rdev == null.st_rdev;
}
#endif

// The regular file `info` describes, open for writing without waiting.
// Opening it is what tells us we may change it: a read-only file stays
// refused, as overwriting it in place would be.
Descriptor OpenForWriting(const std::filesystem::path& path, const FileStat& info) {
    Descriptor file(OpenDescriptor(path, O_WRONLY | NoWaiting));
    if (file.Get() < 0) ThrowIoError(LastError());
    FileStat opened;
    if (StatOf(file.Get(), opened) != 0) ThrowIoError(LastError());
    if (!IsRegular(opened) || !SameFile(opened, info)) ThrowIoError(EACCES);  // swapped meanwhile
    ClearNoWaiting(file.Get());
    return file;
}

void WriteNewFile(const std::filesystem::path& target, std::string_view contents) {
    ScratchFile scratch;
    if (const int error = scratch.Create(target)) ThrowIoError(error);
    scratch.Write(contents);
    if (const int error = scratch.MoveOver(target)) ThrowIoError(error);
}

}  // namespace

std::string IoErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return "File not found";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ENXIO:  // a socket, or a device with nothing behind it
            return "File access denied";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case ENOSPC:
        case EFBIG:  // the file may grow no further: to the user the same as a full disk
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "Disk full";
        case ENAMETOOLONG:
        case EINVAL:
            return "Invalid filename";
        default:
            return "I/O error " + std::to_string(errorNumber);
    }
}

std::string IoErrorText(const std::error_code& code) {
    const std::error_condition condition = code.default_error_condition();
    if (condition.category() == std::generic_category()) return IoErrorText(condition.value());
    return "I/O error " + std::to_string(code.value());
}

#ifndef _WIN32
// Whether `path` names this process's standard input ("/dev/stdin", "/dev/fd/0").
bool NamesStandardInput(const std::filesystem::path& path) {
    FileStat info, input;
    return StatOf(path, info) == 0 && StatOf(StandardInputNumber, input) == 0 &&
           SameFile(info, input);
}
#endif

// How long a FIFO without a writer is given to get one.
constexpr int WriterGraceMilliseconds = 1000;

InputFile::InputFile(const std::filesystem::path& path, StreamInput streams) {
    const bool acceptStreams = streams == StreamInput::Accepted;
#ifndef _WIN32
    // Taken as it is: a terminal or socket there could not be opened again.
    if (acceptStreams && NamesStandardInput(path)) {
        fd_ = StandardInputNumber;
        owned_ = false;
        stream_ = true;
        return;
    }
#endif
    // Not waiting: a FIFO without a writer would stop the open itself.
    Descriptor fd(OpenDescriptor(path, O_RDONLY | NoWaiting));
    if (fd.Get() < 0) ThrowIoError(LastError());
    FileStat info;
    if (StatOf(fd.Get(), info) != 0) ThrowIoError(LastError());
    if (acceptStreams && IsFifo(info)) {
        // Left not waiting, so that a FIFO without a writer shows at once.
        fd_ = fd.Release();
        stream_ = fifo_ = true;
        return;
    }
    // A device could give bytes for ever, or none for ever.
    if (!IsRegular(info)) ThrowIoError(IsFolder(info) ? EISDIR : EACCES);
    ClearNoWaiting(fd.Get());
    fd_ = fd.Release();
}

InputFile::InputFile(StandardInput) : fd_(StandardInputNumber), owned_(false), stream_(true) {
#ifdef _WIN32
    _setmode(fd_, _O_BINARY);  // CR LF as it comes
#endif
}

InputFile::~InputFile() {
    if (owned_) CloseDescriptor(fd_);
}

std::size_t InputFile::Read(unsigned char* buffer, std::size_t capacity) {
    for (;;) {
        errno = 0;
        const long long count = ReadSome(fd_, buffer, capacity);
        if (count == 0 && fifo_ && !writerSeen_) {
            // A writer started just before us may not have opened it yet.
            if (!waitedForWriter_) {
                waitedForWriter_ = true;
                WaitUntilReady(fd_, false, WriterGraceMilliseconds);
                continue;
            }
            if (EndedBeforeAWriterCame(fd_)) ThrowIoError(EACCES);
        }
        if (count >= 0) {
            writerSeen_ = true;
            const auto size = static_cast<std::size_t>(count);
            if (stream_ && (streamed_ += size) > MaxStreamBytes)
                throw FileError(StreamTooLargeText);
            return size;
        }
        if (errno == EINTR) continue;
        if (SaysTryAgain(errno)) {
            writerSeen_ = true;  // one is there, with nothing to say yet
            WaitUntilReady(fd_, false);
            continue;
        }
        ThrowIoError(LastError());
    }
}

void WriteStandardOutput(std::string_view bytes) {
    std::fflush(stdout);
#ifdef _WIN32
    _setmode(StandardOutputNumber, _O_BINARY);  // keep CR LF as written
#endif
    WriteAll(StandardOutputNumber, bytes);
}

void ReplaceFileContents(const std::filesystem::path& path, std::string_view contents) {
#ifndef _WIN32
    if (IsNullDevice(path)) return;
    if (const int stream = StandardStreamNamed(path); stream >= 0) {
        if (stream == STDOUT_FILENO) std::fflush(stdout);
        WriteAll(stream, contents);
        return;
    }
#endif
    FileStat info;
    if (StatOf(path, info) != 0) {
        if (errno != ENOENT) ThrowIoError(LastError());
        WriteNewFile(FinalTarget(path), contents);  // a dangling link makes its target
        return;
    }
    // Decided before anything is opened: opening a device or FIFO can wait or act.
    if (!IsRegular(info)) ThrowIoError(IsFolder(info) ? EISDIR : EACCES);

    Descriptor file = OpenForWriting(path, info);  // checked to be the file `info` describes

    // Replaced as a whole where we can: a failure part way then leaves the old
    // file as it was.
    const std::filesystem::path target = FinalTarget(path);
    FileStat named;
    if (LinkCount(target, info) == 1 && StatOf(target, named) == 0 && SameFile(named, info)) {
        ScratchFile scratch;
        const int created = scratch.Create(target);
        if (created != 0 && !MayNotChangeFolder(created)) ThrowIoError(created);
        if (created == 0) {
            CopyAttributes(file.Get(), scratch.Get(), info);
            scratch.Write(contents);
            file.Reset(-1);  // Windows renames nothing over an open file
            const int moved = scratch.MoveOver(target);
            if (moved == 0) return;
            if (!MayNotChangeFolder(moved)) ThrowIoError(moved);
            file = OpenForWriting(path, info);
        }
    }

    // Otherwise in place, as careful editors do: a rename would split a file
    // with several names (hard links) from the others, and in a folder that
    // may not be changed (or whose sticky bit keeps other users' names) no
    // new file can take its place, yet the file itself may be written. The
    // cost is that a failure part way leaves it partly written. The old
    // content is cut off only once the new one is in.
    WriteAll(file.Get(), contents);
    errno = 0;
    if (!Truncate(file.Get(), contents.size())) ThrowIoError(LastError());
    SyncAndClose(file);
}

}  // namespace life
