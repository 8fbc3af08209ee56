#include "FileIo.h"

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace life {

namespace {

[[noreturn]] void ThrowIoError(int errorNumber) {
    throw FileError(IoErrorText(errorNumber));
}

// errno after a failed call, never 0 (some C libraries leave it unset).
int LastError() {
    return errno != 0 ? errno : EIO;
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
    errno = 0;
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Pushes the written bytes to the device so that the rename below never
// exposes a file whose contents are still only in memory.
bool SyncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

class ScratchFile {
  public:
    explicit ScratchFile(const std::filesystem::path& target) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        const std::filesystem::path folder = target.parent_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name(1, '.');
            name.append(target.filename().string()).append(1, '.');
            name.append(std::to_string(random() % 1000000000ull)).append(".tmp");
            path_ = folder / name;
            file_ = OpenFile(path_, "wbx");  // "x": never reuse a name someone else holds
            if (file_) return;
            if (errno != EEXIST) ThrowIoError(LastError());
        }
        ThrowIoError(EEXIST);
    }
    ~ScratchFile() {
        if (file_) std::fclose(file_);
        if (!committed_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    void Write(std::string_view contents) {
        errno = 0;
        if (!contents.empty() &&
            std::fwrite(contents.data(), 1, contents.size(), file_) != contents.size())
            ThrowIoError(LastError());
        errno = 0;
        if (std::fflush(file_) != 0 || !SyncToDisk(file_)) ThrowIoError(LastError());
        std::FILE* file = std::exchange(file_, nullptr);
        errno = 0;
        if (std::fclose(file) != 0) ThrowIoError(LastError());
    }

    void MoveOver(const std::filesystem::path& target) {
        std::error_code error;
        std::filesystem::rename(path_, target, error);
        if (error) ThrowIoError(error.value());
        committed_ = true;
    }

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace

std::string IoErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return "File not found";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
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

InputFile::InputFile(const std::filesystem::path& path) : file_(OpenFile(path, "rb")) {
    if (!file_) ThrowIoError(LastError());
}

InputFile::~InputFile() {
    std::fclose(file_);
}

std::size_t InputFile::Read(unsigned char* buffer, std::size_t capacity) {
    errno = 0;
    const std::size_t count = std::fread(buffer, 1, capacity, file_);
    if (count < capacity && std::ferror(file_)) ThrowIoError(LastError());
    return count;
}

void ReplaceFileContents(const std::filesystem::path& path, std::string_view contents) {
    std::error_code error;
    // Write through a symbolic link rather than replacing the link itself.
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, error)) {
        target = std::filesystem::weakly_canonical(path, error);
        if (error) ThrowIoError(error.value());
    }

    // An existing file we could not overwrite in place stays refused.
    const bool exists = std::filesystem::exists(target, error);
    if (exists) {
        std::FILE* probe = OpenFile(target, "ab");
        if (!probe) ThrowIoError(LastError());
        std::fclose(probe);
    }

    ScratchFile scratch(target);
    scratch.Write(contents);
    if (exists) {
        // The replacement keeps the permissions of the file it replaces.
        const auto permissions = std::filesystem::status(target, error).permissions();
        if (!error) std::filesystem::permissions(scratch.Path(), permissions, error);
    }
    scratch.MoveOver(target);
}

}  // namespace life
