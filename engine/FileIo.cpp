#include "FileIo.h"

#include <algorithm>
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
bool SeekToStart(int fd) {
    return _lseeki64(fd, 0, SEEK_SET) == 0;
}
long long ReadSome(int fd, char* data, std::size_t size) {
    return _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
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
bool SeekToStart(int fd) {
    return ::lseek(fd, 0, SEEK_SET) == 0;
}
long long ReadSome(int fd, char* data, std::size_t size) {
    return ::read(fd, data, size);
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

    // 0, or the error number when no file can be made there. The name is
    // short and of its own, so that it fits wherever the target's name fits;
    // where even that is too long, it is as long as the target's.
    int Create(const std::filesystem::path& target) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        const std::size_t targetLength = target.filename().native().size();
        bool shortest = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name(1, '.');
            if (shortest) {
                while (name.size() < std::max<std::size_t>(targetLength, 2))
                    name += "0123456789abcdef"[random() % 16];
            } else {
                name += "tambris-";
                for (int digit = 0; digit < 8; ++digit) name += "0123456789abcdef"[random() % 16];
                name += ".tmp";
            }
            path_ = target.parent_path() / std::filesystem::path(name);
            // Exclusive: never reuse a name someone else holds.
            file_.Reset(OpenDescriptor(path_, O_WRONLY | O_CREAT | O_EXCL, NewFileMode));
            if (file_.Get() >= 0) {
                created_ = true;
                return 0;
            }
            if (errno == ENAMETOOLONG && !shortest) {
                shortest = true;
                continue;
            }
            if (errno != EEXIST) return LastError();
        }
        return EEXIST;
    }

    int Get() const { return file_.Get(); }
    const std::filesystem::path& Path() const { return path_; }

    void Write(std::string_view contents) { WriteAll(file_.Get(), contents); }
    void Finish() { SyncAndClose(file_); }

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

// A file rewritten over its own blocks. Its old bytes are kept, so that a
// failure part way (a full disk, a size limit) puts them back: rewriting the
// old length where it lay needs no new space. Only a file we may not read
// stays partly written.
class InPlaceFile {
  public:
    explicit InPlaceFile(Descriptor file, bool readable) : file_(std::move(file)) {
        if (!readable) return;
        char buffer[65536];
        for (;;) {
            errno = 0;
            const long long count = ReadSome(file_.Get(), buffer, sizeof buffer);
            if (count > 0) {
                old_.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) ThrowIoError(LastError());
            break;
        }
        errno = 0;
        if (!SeekToStart(file_.Get())) ThrowIoError(LastError());
        restorable_ = true;
    }
    ~InPlaceFile() {
        if (!done_) Restore();
    }
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    void Write(std::string_view bytes) {
        reached_ = written_ + bytes.size();  // as far as a failure part way may have come
        WriteAll(file_.Get(), bytes);
        written_ += bytes.size();
    }

    // The old content is cut off only once the new one is in.
    void Finish() {
        reached_ = std::max(reached_, old_.size());
        errno = 0;
        if (!Truncate(file_.Get(), written_)) ThrowIoError(LastError());
        SyncAndClose(file_);
        done_ = true;
    }

  private:
    // Only the bytes that may have changed are written back: under a file
    // size limit the old file may be longer than what may be written now.
    void Restore() noexcept {
        if (reached_ == 0 || !restorable_ || file_.Get() < 0) return;
        try {
            errno = 0;
            if (!SeekToStart(file_.Get())) return;
            WriteAll(file_.Get(), std::string_view(old_).substr(0, reached_));
            Truncate(file_.Get(), old_.size());
            SyncToDisk(file_.Get());
        } catch (const FileError&) {
            // Nothing more to try: the error that led here is the one reported.
        }
    }

    Descriptor file_;
    std::string old_;
    std::size_t written_ = 0;
    std::size_t reached_ = 0;
    bool restorable_ = false;
    bool done_ = false;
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

// The regular file `info` describes, open for writing without waiting, and
// for reading where we may (to put its old bytes back after a failure).
// Opening it is what tells us we may change it: a read-only file stays
// refused, as overwriting it in place would be.
struct WritableFile {
    Descriptor file;
    bool readable;
};

WritableFile OpenForWriting(const std::filesystem::path& path, const FileStat& info) {
    WritableFile opened{Descriptor(OpenDescriptor(path, O_RDWR | NoWaiting)), true};
    if (opened.file.Get() < 0 && (errno == EACCES || errno == EPERM)) {
        opened.file.Reset(OpenDescriptor(path, O_WRONLY | NoWaiting));
        opened.readable = false;
    }
    if (opened.file.Get() < 0) ThrowIoError(LastError());
    FileStat now;
    if (StatOf(opened.file.Get(), now) != 0) ThrowIoError(LastError());
    if (!IsRegular(now) || !SameFile(now, info)) ThrowIoError(EACCES);  // swapped meanwhile
    ClearNoWaiting(opened.file.Get());
    return opened;
}

// The folder where a new file of that name would be made.
std::filesystem::path FolderOf(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

constexpr std::size_t WriteBufferSize = 1 << 16;

}  // namespace

struct FileWriter::Target {
    bool sink = false;  // the null device: nothing is written
    int stream = -1;    // a standard stream that the name stands for
    std::filesystem::path path, final;
    FileStat info{};
    bool newFile = false;
    std::unique_ptr<ScratchFile> scratch;  // the new content, moved over the old at the end
    Descriptor original{-1};               // kept open until then
    std::unique_ptr<InPlaceFile> inPlace;  // or the old file, rewritten over itself
    std::string buffer;
    bool failed = false;
};

FileWriter::FileWriter(const std::filesystem::path& path) : target_(std::make_unique<Target>()) {
    Target& t = *target_;
    t.path = path;
#ifndef _WIN32
    if ((t.sink = IsNullDevice(path))) return;
    if ((t.stream = StandardStreamNamed(path)) >= 0) return;
#endif
    if (StatOf(path, t.info) != 0) {
        if (errno != ENOENT) ThrowIoError(LastError());
        t.final = FinalTarget(path);  // a dangling link makes its target
        t.newFile = true;
        t.scratch = std::make_unique<ScratchFile>();
        if (const int error = t.scratch->Create(t.final)) ThrowIoError(error);
        return;
    }
    // Decided before anything is opened: opening a device or FIFO can wait or act.
    if (!IsRegular(t.info)) ThrowIoError(IsFolder(t.info) ? EISDIR : EACCES);

    WritableFile opened = OpenForWriting(path, t.info);  // checked to be the file `info` describes

    // Replaced as a whole where we can: a failure part way then leaves the old
    // file as it was.
    t.final = FinalTarget(path);
    FileStat named;
    if (LinkCount(t.final, t.info) == 1 && StatOf(t.final, named) == 0 &&
        SameFile(named, t.info)) {
        auto scratch = std::make_unique<ScratchFile>();
        const int created = scratch->Create(t.final);
        if (created != 0 && !MayNotChangeFolder(created)) ThrowIoError(created);
        if (created == 0) {
            CopyAttributes(opened.file.Get(), scratch->Get(), t.info);
            t.scratch = std::move(scratch);
            t.original = std::move(opened.file);
            return;
        }
    }

    // Otherwise in place, as careful editors do: a rename would split a file
    // with several names (hard links) from the others, and in a folder that
    // may not be changed (or whose sticky bit keeps other users' names) no
    // new file can take its place, yet the file itself may be written.
    t.inPlace = std::make_unique<InPlaceFile>(std::move(opened.file), opened.readable);
}

FileWriter::FileWriter(StandardOutput) : target_(std::make_unique<Target>()) {
    target_->stream = StandardOutputNumber;
#ifdef _WIN32
    _setmode(StandardOutputNumber, _O_BINARY);  // keep CR LF as written
#endif
}

FileWriter::~FileWriter() = default;

void FileWriter::Write(std::string_view bytes) {
    Target& t = *target_;
    if (t.failed) ThrowIoError(EIO);
    t.buffer.append(bytes);
    if (t.buffer.size() >= WriteBufferSize) Flush();
}

void FileWriter::Flush() {
    Target& t = *target_;
    if (t.sink) {
        t.buffer.clear();
        return;
    }
    t.failed = true;  // until the bytes are out
    if (t.stream >= 0) {
        if (t.stream == 1) std::fflush(stdout);
        WriteAll(t.stream, t.buffer);
    } else if (t.scratch) {
        t.scratch->Write(t.buffer);
    } else {
        t.inPlace->Write(t.buffer);
    }
    t.buffer.clear();
    t.failed = false;
}

void FileWriter::Commit() {
    Target& t = *target_;
    if (t.failed) ThrowIoError(EIO);
    Flush();
    t.failed = true;
    if (t.inPlace) {
        t.inPlace->Finish();
    } else if (t.scratch) {
        t.scratch->Finish();
        t.original.Reset(-1);  // Windows renames nothing over an open file
        const int moved = t.scratch->MoveOver(t.final);
        if (moved != 0) {
            if (t.newFile || !MayNotChangeFolder(moved)) ThrowIoError(moved);
            // A name we may not replace (another user's, in a sticky folder):
            // the new content goes in place, from the scratch file.
            WritableFile opened = OpenForWriting(t.path, t.info);
            InPlaceFile file(std::move(opened.file), opened.readable);
            InputFile from(t.scratch->Path());
            unsigned char chunk[WriteBufferSize];
            for (std::size_t count; (count = from.Read(chunk, sizeof chunk)) > 0;)
                file.Write(std::string_view(reinterpret_cast<const char*>(chunk), count));
            file.Finish();
        }
    }
    t.failed = false;
}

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
        // The rest in plain words of our own, the same on every system.
        case EBADF:  // as a standard stream that was closed before we started
            return "File not open";
        case ENOTDIR:
            return "Not a folder";
        case ELOOP:
            return "Too many levels of symbolic links";
        case EPIPE:
            return "Broken pipe: nothing reads the output";
        case EIO:
            return "Input/output error";
        case EEXIST:
            return "File exists";
        case EBUSY:
        case ETXTBSY:
            return "File busy";
        case EAGAIN:
            return "Resource temporarily unavailable";
        case EXDEV:
            return "Not on the same device";
        case EOVERFLOW:
            return "File too large";
        default: {
            // The system's own words, where it has any.
            const std::string text = std::generic_category().message(errorNumber);
            return text.empty() || text.rfind("Unknown", 0) == 0
                       ? "I/O error " + std::to_string(errorNumber)
                       : text;
        }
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

void CheckWritable(const std::filesystem::path& path) {
#ifndef _WIN32
    if (StandardStreamNamed(path) >= 0) return;
#endif
    FileStat info;
    if (StatOf(path, info) == 0) {
        // Other kinds of file (FIFOs, devices) are the writer's to judge, as it opens them.
        if (IsFolder(info)) ThrowIoError(EISDIR);
#ifndef _WIN32
        if (IsRegular(info) && ::access(path.c_str(), W_OK) != 0) ThrowIoError(LastError());
#endif
        return;
    }
    if (errno != ENOENT) ThrowIoError(LastError());
    const std::filesystem::path folder = FolderOf(FinalTarget(path));
    FileStat folderInfo;
    if (StatOf(folder, folderInfo) != 0) ThrowIoError(LastError());
    if (!IsFolder(folderInfo)) ThrowIoError(ENOTDIR);
#ifndef _WIN32
    if (::access(folder.c_str(), W_OK | X_OK) != 0) ThrowIoError(LastError());
#endif
}

void ReplaceFileContents(const std::filesystem::path& path, std::string_view contents) {
    FileWriter writer(path);
    writer.Write(contents);
    writer.Commit();
}

}  // namespace life
