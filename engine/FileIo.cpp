#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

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
    FileError error(IoErrorText(errorNumber));
    error.errorNumber = errorNumber;
    throw error;
}

[[noreturn]] void ThrowIoError(const std::error_code& code) {
    FileError error(IoErrorText(code));
    const std::error_condition condition = code.default_error_condition();
    if (condition.category() == std::generic_category()) error.errorNumber = condition.value();
    throw error;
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

// The mode a scratch file that is to replace the file `info` describes is
// made with: the owner's part of that file's mode alone, as the group is ours
// until CopyAttributes gives it that file's own, so that no one may read the
// new content who could not read the old.
int PrivateModeOf([[maybe_unused]] const FileStat& info) {
#ifdef _WIN32
    return NewFileMode;
#else
    return static_cast<int>(info.st_mode & 0700);
#endif
}

// The folder where a new file of that name would be made.
std::filesystem::path FolderOf(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

constexpr std::size_t WriteBufferSize = 1 << 16;

// ---- What a signal finds half done ----------------------------------------------

// A write in progress that can be undone: its old bytes put back, or its
// scratch file removed. Every change such a write makes to the disk is made
// under the registry's lock, so that undoing it never meets it half way.
class Unfinished {
  public:
    virtual void Undo() noexcept = 0;

  protected:
    ~Unfinished() = default;
};

struct Registry {
    std::mutex lock;
    std::vector<Unfinished*> writes;
};

// Never destroyed: a signal may come while the process ends.
Registry& Writes() {
    static Registry* const registry = new Registry;
    return *registry;
}

using Guard = std::lock_guard<std::mutex>;

void Enlist(Unfinished* write) {
    Guard guard(Writes().lock);
    Writes().writes.push_back(write);
}

void Discharge(Unfinished* write) {
    Registry& registry = Writes();
    registry.writes.erase(std::remove(registry.writes.begin(), registry.writes.end(), write),
                          registry.writes.end());
}

// A new file beside the target, removed again unless it was moved over it.
class ScratchFile final : public Unfinished {
  public:
    // `enlisted`: undone on its own when the process is stopped; a scratch
    // file that another write's undoing needs is left to that one.
    explicit ScratchFile(bool enlisted = true) : enlisted_(enlisted) {
        if (enlisted_) Enlist(this);
    }
    ~ScratchFile() {
        Guard guard(Writes().lock);
        if (enlisted_) Discharge(this);
        Undo();
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    void Undo() noexcept override {
        file_.Reset(-1);
        if (created_ && !committed_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            created_ = false;
        }
    }

    // 0, or the error number when no file can be made in `folder`. The name
    // is short and of its own, so that it fits wherever a name `nameLength`
    // long fits; where even that is too long, it is as long as that one.
    // Made with `mode` in the open call itself, so that its content is
    // never more widely readable than the file it is to become.
    int Create(const std::filesystem::path& folder, std::size_t nameLength, int mode) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        bool shortest = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name(1, '.');
            if (shortest) {
                while (name.size() < std::max<std::size_t>(nameLength, 2))
                    name += "0123456789abcdef"[random() % 16];
            } else {
                name += "tambris-";
                for (int digit = 0; digit < 8; ++digit) name += "0123456789abcdef"[random() % 16];
                name += ".tmp";
            }
            Guard guard(Writes().lock);
            path_ = folder / std::filesystem::path(name);
            // Exclusive: never reuse a name someone else holds.
            file_.Reset(OpenDescriptor(path_, O_RDWR | O_CREAT | O_EXCL, mode));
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
    int Create(const std::filesystem::path& target, int mode) {
        return Create(FolderOf(target), target.filename().native().size(), mode);
    }

    int Get() const { return file_.Get(); }
    const std::filesystem::path& Path() const { return path_; }

    void Write(std::string_view contents) {
        Guard guard(Writes().lock);
        WriteAll(file_.Get(), contents);
    }
    void Finish() { SyncAndClose(file_); }
    // Closed without waiting for the disk: a caller that syncs many files at
    // once does that before moving them over their names.
    void Close() { file_.Close(); }

    // 0, or the error number when the target cannot be replaced.
    int MoveOver(const std::filesystem::path& target) {
        Guard guard(Writes().lock);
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
    bool enlisted_;
    bool created_ = false;
    bool committed_ = false;
};

// Reads `size` bytes at `offset` without moving the file's own position.
void ReadAt(int fd, char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        errno = 0;
#ifdef _WIN32
        const long long at = _telli64(fd);
        const long long count = _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0
                                    ? -1
                                    : ReadSome(fd, data, size);
        const int error = errno;
        _lseeki64(fd, at, SEEK_SET);
        errno = error;
#else
        const long long count = ::pread(fd, data, size, static_cast<off_t>(offset));
#endif
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowIoError(LastError());
        if (count == 0) ThrowIoError(EIO);  // shorter than it was: someone else writes it
        data += count, size -= static_cast<std::size_t>(count);
        offset += static_cast<std::uint64_t>(count);
    }
}

// A file rewritten over its own blocks. The old bytes about to be written
// over are first copied aside, piece by piece (to a scratch file beside it,
// or in the temporary folder, or where neither can be made, to memory), so
// that a failure part way (a full disk, a size limit) or a signal puts them
// back, while memory stays the same whatever the file's size. Only a file we
// may not read stays partly written.
class InPlaceFile final : public Unfinished {
  public:
    InPlaceFile(Descriptor file, bool readable, const std::filesystem::path& target)
        : file_(std::move(file)) {
        if (!readable) return;
        FileStat info;
        if (StatOf(file_.Get(), info) != 0) ThrowIoError(LastError());
        oldSize_ = static_cast<std::uint64_t>(info.st_size);
        errno = 0;
        if (!SeekToStart(file_.Get())) ThrowIoError(LastError());
        if (oldSize_ > 0) {
            auto backup = std::make_unique<ScratchFile>(false);
            if (backup->Create(target, 0600) == 0) {
                backup_ = std::move(backup);
            } else {
                std::error_code error;
                const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
                backup = std::make_unique<ScratchFile>(false);
                if (!error && backup->Create(temporary, 20, 0600) == 0) backup_ = std::move(backup);
            }
        }
        restorable_ = true;
        Enlist(this);
    }
    ~InPlaceFile() {
        Guard guard(Writes().lock);
        Discharge(this);
        Undo();
    }
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    void Write(std::string_view bytes) {
        KeepOldBytes(written_ + bytes.size());
        Guard guard(Writes().lock);
        reached_ = written_ + bytes.size();  // as far as a failure part way may have come
        WriteAll(file_.Get(), bytes);
        written_ += bytes.size();
    }

    // The new content is on the disk before the old tail is cut off, and the
    // cut is made under the lock: a signal finds the old content, to put
    // back from what was kept, or the new one whole.
    void Finish() {
        errno = 0;
        if (!SyncToDisk(file_.Get())) ThrowIoError(LastError());
        Guard guard(Writes().lock);
        errno = 0;
        if (!Truncate(file_.Get(), written_)) ThrowIoError(LastError());
        done_ = true;
        file_.Close();  // errors of the device here leave the new content, not a mix
    }

    void Undo() noexcept override {
        if (!done_ && reached_ > 0 && restorable_ && file_.Get() >= 0) Restore();
        done_ = true;
        if (backup_) backup_->Undo();
    }

  private:
    // Copies aside the old bytes up to `end` that are not kept yet.
    void KeepOldBytes(std::uint64_t end) {
        if (!restorable_) return;
        end = std::min(end, oldSize_);
        char chunk[WriteBufferSize];
        while (kept_ < end) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - kept_, sizeof chunk));
            ReadAt(file_.Get(), chunk, size, kept_);
            if (backup_)
                backup_->Write(std::string_view(chunk, size));
            else
                memory_.append(chunk, size);
            kept_ += size;
        }
    }

    // Only the bytes that may have changed are written back: under a file
    // size limit the old file may be longer than what may be written now.
    void Restore() noexcept {
        try {
            errno = 0;
            if (!SeekToStart(file_.Get())) return;
            const std::uint64_t end = std::min<std::uint64_t>(reached_, kept_);
            char chunk[WriteBufferSize];
            for (std::uint64_t at = 0; at < end;) {
                const std::size_t size =
                    static_cast<std::size_t>(std::min<std::uint64_t>(end - at, sizeof chunk));
                if (backup_)
                    ReadAt(backup_->Get(), chunk, size, at);
                else
                    std::copy_n(memory_.data() + at, size, chunk);
                WriteAll(file_.Get(), std::string_view(chunk, size));
                at += size;
            }
            Truncate(file_.Get(), static_cast<std::size_t>(oldSize_));
            SyncToDisk(file_.Get());
        } catch (const FileError&) {
            // Nothing more to try: the error that led here is the one reported.
        }
    }

    Descriptor file_;
    std::unique_ptr<ScratchFile> backup_;  // the old bytes written over so far
    std::string memory_;                   // or those, where no backup file could be made
    std::uint64_t oldSize_ = 0;
    std::uint64_t kept_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t reached_ = 0;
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
    bool standardOutput = false;
};

FileWriter::FileWriter(const std::filesystem::path& path) : target_(std::make_unique<Target>()) {
    target_->path = path;
    Named([&] { Open(); });
}

void FileWriter::Open() {
    Target& t = *target_;
    const std::filesystem::path& path = t.path;
#ifndef _WIN32
    if ((t.sink = IsNullDevice(path))) return;
    if ((t.stream = StandardStreamNamed(path)) >= 0) return;
#endif
    if (StatOf(path, t.info) != 0) {
        if (errno != ENOENT) ThrowIoError(LastError());
        t.final = FinalTarget(path);  // a dangling link makes its target
        t.newFile = true;
        t.scratch = std::make_unique<ScratchFile>();
        if (const int error = t.scratch->Create(t.final, NewFileMode)) ThrowIoError(error);
        return;
    }
    // Decided before anything is opened: opening a device or FIFO can wait or act.
    if (!IsRegular(t.info)) ThrowIoError(IsFolder(t.info) ? EISDIR : EACCES);

    WritableFile opened = OpenForWriting(path, t.info);  // checked to be the file `info` describes

    // Replaced as a whole where we can: a failure part way then leaves the old
    // file as it was.
    t.final = FinalTarget(path);
    FileStat named;
    if (LinkCount(t.final, t.info) == 1 && StatOf(t.final, named) == 0 && SameFile(named, t.info)) {
        auto scratch = std::make_unique<ScratchFile>();
        const int created = scratch->Create(t.final, PrivateModeOf(t.info));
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
    t.inPlace = std::make_unique<InPlaceFile>(std::move(opened.file), opened.readable, t.final);
}

FileWriter::FileWriter(StandardOutput) : target_(std::make_unique<Target>()) {
    target_->stream = StandardOutputNumber;
    target_->standardOutput = true;
#ifdef _WIN32
    _setmode(StandardOutputNumber, _O_BINARY);  // keep CR LF as written
#endif
}

FileWriter::~FileWriter() = default;

template <class Action>
void FileWriter::Named(const Action& action) {
    try {
        action();
    } catch (FileError& error) {
        if (error.file.empty()) {
            const std::u8string name = target_->path.u8string();
            error.file =
                target_->standardOutput ? "standard output" : std::string(name.begin(), name.end());
        }
        throw;
    }
}

void FileWriter::Write(std::string_view bytes) {
    Target& t = *target_;
    if (t.buffer.empty() && bytes.size() >= WriteBufferSize && !t.failed) {
        Named([&] { Put(bytes); });  // not copied: a large piece goes out as it is
        return;
    }
    t.buffer.append(bytes);
    if (t.buffer.size() >= WriteBufferSize) Named([&] { Flush(); });
}

void FileWriter::Put(std::string_view bytes) {
    Target& t = *target_;
    if (t.failed) ThrowIoError(EIO);
    if (t.sink) return;
    t.failed = true;  // until the bytes are out
    if (t.stream >= 0) {
        if (t.stream == 1) std::fflush(stdout);
        WriteAll(t.stream, bytes);
    } else if (t.scratch) {
        t.scratch->Write(bytes);
    } else {
        t.inPlace->Write(bytes);
    }
    t.failed = false;
}

void FileWriter::Flush() {
    Target& t = *target_;
    Put(t.buffer);
    t.buffer.clear();
}

void FileWriter::Commit() {
    Named([&] {
        Finish(true);
        Place();
    });
}

void FileWriter::Finish(bool sync) {
    Target& t = *target_;
    if (t.failed) ThrowIoError(EIO);
    Flush();
    t.failed = true;
    if (t.inPlace) {
        t.inPlace->Finish();
    } else if (t.scratch) {
        if (sync)
            t.scratch->Finish();
        else
            t.scratch->Close();
        t.original.Reset(-1);  // Windows renames nothing over an open file
    }
    t.failed = false;
}

void FileWriter::Place() {
    Target& t = *target_;
    if (t.failed) ThrowIoError(EIO);
    t.failed = true;
    if (t.scratch) {
        const int moved = t.scratch->MoveOver(t.final);
        if (moved != 0) {
            if (t.newFile || !MayNotChangeFolder(moved)) ThrowIoError(moved);
            // A name we may not replace (another user's, in a sticky folder):
            // the new content goes in place, from the scratch file.
            WritableFile opened = OpenForWriting(t.path, t.info);
            InPlaceFile file(std::move(opened.file), opened.readable, t.final);
            InputFile from(t.scratch->Path());
            unsigned char chunk[WriteBufferSize];
            for (std::size_t count; (count = from.Read(chunk, sizeof chunk)) > 0;)
                file.Write(std::string_view(reinterpret_cast<const char*>(chunk), count));
            file.Finish();
        }
    }
    t.failed = false;
}

FileBatch::FileBatch() = default;
FileBatch::~FileBatch() = default;

void FileBatch::Add(const std::filesystem::path& path, std::string_view contents) {
    auto writer = std::make_unique<FileWriter>(path);
#ifdef __linux__
    constexpr bool oneSync = true;  // syncfs below
#else
    constexpr bool oneSync = false;
#endif
    writer->Named([&] {
        writer->Write(contents);
        writer->Finish(!oneSync);
    });
    writers_.push_back(std::move(writer));
}

std::vector<FileError> FileBatch::Commit() {
    std::vector<FileError> failures;
#ifndef _WIN32
    // The folders whose names change, each synced once after its files are in.
    std::vector<std::filesystem::path> folders;
    for (const auto& writer : writers_)
        if (writer->target_->scratch) {
            const std::filesystem::path folder = FolderOf(writer->target_->final);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
#ifdef __linux__
    // Every scratch file's bytes on the disk before any is moved over its name.
    for (const auto& folder : folders) {
        const Descriptor fd(OpenDescriptor(folder, O_RDONLY | O_DIRECTORY));
        errno = 0;
        if (fd.Get() < 0 || ::syncfs(fd.Get()) != 0) {
            FileError error(IoErrorText(LastError()));
            const std::u8string name = folder.u8string();
            error.file = std::string(name.begin(), name.end());
            failures.push_back(error);
            writers_.clear();  // nothing moved: every file as it was
            return failures;
        }
    }
#endif
#endif
    for (const auto& writer : writers_) {
        try {
            writer->Named([&] { writer->Place(); });
        } catch (const FileError& error) {
            failures.push_back(error);
        }
    }
#ifndef _WIN32
    for (const auto& folder : folders) {
        const Descriptor fd(OpenDescriptor(folder, O_RDONLY | O_DIRECTORY));
        if (fd.Get() >= 0) ::fsync(fd.Get());  // the new names kept as well
    }
#endif
    writers_.clear();
    return failures;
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

void AbandonUnfinishedWrites() noexcept {
    Registry& registry = Writes();
    registry.lock.lock();  // and kept: no write may follow
    for (Unfinished* write : registry.writes) write->Undo();
}

void ReplaceFileContents(const std::filesystem::path& path, std::string_view contents) {
    FileWriter writer(path);
    writer.Write(contents);
    writer.Commit();
}

}  // namespace life
