// The file services the pattern code and the batch tool need, with the
// operating system kept in this one place: opening and reading a file,
// writing a file's contents without ever destroying or blocking on what the
// name stands for, and the texts of I/O errors.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace life {

// A failed file operation or unreadable content; what() is the text the user
// sees. Where it arose travels beside it for the batch tool's messages; the
// window shows only the text.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;

    std::string file;     // the name as the user gave it; empty when not known
    long long line = 0;   // the line of a pattern file where reading stopped; 0 for none
    int errorNumber = 0;  // the system's, for a failed file operation; 0 for none
};

inline constexpr const char* InvalidNumericInputText = "Invalid numeric input";

// The one table from system error numbers to what the user reads, for the
// window and every command: "File not found", "File access denied", "Too many
// open files", "Disk full" (a full disk, a quota or a size limit), "Invalid
// filename", and plain words for the rest ("File not open" for a closed
// stream, "Too many levels of symbolic links", ...); "I/O error N" only for a
// number the system has no words for.
std::string IoErrorText(int errorNumber);

// The same for an error code of any category (std::filesystem reports the
// system's own codes on some systems), taken through its portable condition.
std::string IoErrorText(const std::error_code& code);

// The most a stream (a pipe, a terminal, standard input) may give: a pattern
// is small, and a stream could give bytes for ever.
inline constexpr std::size_t MaxStreamBytes = std::size_t{64} << 20;
inline constexpr const char* StreamTooLargeText = "Stream too large (more than 64 MiB)";

// Whether an input may be a stream as well as a regular file.
enum class StreamInput { Refused, Accepted };

// This process's standard input or output, as a constructor argument.
struct StandardInput {};
struct StandardOutput {};

// A regular file, or a stream, open for reading; closed when destroyed. A
// stream set not to wait (O_NONBLOCK) is waited on all the same.
class InputFile {
  public:
    // Throws FileError when the file cannot be opened, and "File access
    // denied" for anything but a regular file (a folder, FIFO, device or
    // socket), found without waiting on it. With StreamInput::Accepted a
    // FIFO (a pipe, "<(...)") that has a writer, and whatever this process's
    // standard input is when `path` names it ("/dev/stdin"), are read as
    // streams; a FIFO that has no writer within a second is still refused.
    explicit InputFile(const std::filesystem::path& path,
                       StreamInput streams = StreamInput::Refused);
    // Standard input as a stream, whatever it is; left open when destroyed.
    explicit InputFile(StandardInput);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `capacity` bytes; 0 at the end of the file. Throws FileError,
    // StreamTooLargeText once a stream has given more than MaxStreamBytes.
    std::size_t Read(unsigned char* buffer, std::size_t capacity);

  private:
    int fd_ = -1;
    bool owned_ = true;
    bool stream_ = false;
    bool fifo_ = false;
    bool writerSeen_ = false;  // a FIFO without a writer ends before its first byte
    bool waitedForWriter_ = false;
    std::size_t streamed_ = 0;
};

// `bytes` to standard output, as ReplaceFileContents writes "/dev/stdout".
// Throws FileError.
void WriteStandardOutput(std::string_view bytes);

// Makes `contents` the whole content of the file that `path` names, deciding
// from what is there before touching it, and never waiting on it:
// - nothing: a new file (a dangling symbolic link: its target);
// - a regular file: replaced through a temporary file in its folder (a short
//   name of its own, so that any name that fits can be saved), so that a
//   failure leaves it as it was, keeping its mode, access list and, where
//   permitted, its owner and group; a file with other names (hard links), or
//   one in a folder that may not be changed, is rewritten in place instead,
//   and a failure part way puts its old bytes back;
// - this process's own standard output or error (as "/dev/stdout"): written
//   to that stream;
// - the null device ("/dev/null"): nothing written, never an error;
// - anything else (a folder, FIFO, device or socket): refused, untouched.
// Symbolic links are followed. Throws FileError.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view contents);

// Throws the FileError that writing `path` would end with where that can be
// told without writing or opening anything (a missing or closed folder, a
// folder in its place, a read-only file), so that a command fails before its
// long work. FIFOs and devices are left to the writer.
void CheckWritable(const std::filesystem::path& path);

// The same as ReplaceFileContents, from pieces written one after another, so that a long output
// need not be held whole: the writer decides and opens at once (a missing
// folder fails there), and nothing replaces the old content before Commit().
// Destroyed without Commit(), it leaves the file as it was. Throws FileError
// naming the file (as "standard output" for that).
class FileWriter {
  public:
    explicit FileWriter(const std::filesystem::path& path);
    // This process's standard output, whatever it is.
    explicit FileWriter(StandardOutput);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void Write(std::string_view bytes);
    void Commit();

  private:
    friend class FileBatch;
    void Open();
    void Put(std::string_view bytes);
    void Flush();
    // All written and closed, synced to the disk or not; then put in place.
    void Finish(bool sync);
    void Place();
    // Runs `action`, naming this writer's file in a FileError it throws.
    template <class Action>
    void Named(const Action& action);

    struct Target;
    std::unique_ptr<Target> target_;
};

// Many small files written as ReplaceFileContents writes each (the old
// content or the new, never a mix), with one sync of the disk for all of
// them instead of one for each: each is written whole as it is added, and
// only Commit() syncs and then puts them in place.
class FileBatch {
  public:
    FileBatch();
    ~FileBatch();  // what was not committed is left as it was
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Throws FileError naming `path`; the batch goes on without it.
    void Add(const std::filesystem::path& path, std::string_view contents);
    // The failures, each naming its file; the other files are in place.
    std::vector<FileError> Commit();

  private:
    std::vector<std::unique_ptr<FileWriter>> writers_;
};

// For a process that a signal ends: puts back the old bytes of every file
// being rewritten in place and removes every scratch file not yet moved over
// its name; from then on every write to a file waits for ever, so the caller
// ends the process next. Takes a lock: call it from a thread that waits for
// signals (sigwait), not from a signal handler.
void AbandonUnfinishedWrites() noexcept;

}  // namespace life
