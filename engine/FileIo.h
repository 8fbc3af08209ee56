// The file services the pattern code and the batch tool need, with the
// operating system kept in this one place: opening and reading a file,
// writing a file's contents without ever destroying or blocking on what the
// name stands for, and the texts of I/O errors.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace life {

// A failed file operation or unreadable content; what() is the text the user sees.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* InvalidNumericInputText = "Invalid numeric input";

// The text for a system error number: "File not found", "File access denied",
// "Too many open files", "Disk full", "Invalid filename", or "I/O error N".
std::string IoErrorText(int errorNumber);

// The same for an error code of any category (std::filesystem reports the
// system's own codes on some systems), taken through its portable condition.
std::string IoErrorText(const std::error_code& code);

// A regular file open for reading; closed when destroyed.
class InputFile {
  public:
    // Throws FileError when the file cannot be opened, and "File access
    // denied" for anything but a regular file (a folder, FIFO, device or
    // socket), found without waiting on it.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `capacity` bytes; 0 at the end of the file. Throws FileError.
    std::size_t Read(unsigned char* buffer, std::size_t capacity);

  private:
    std::FILE* file_;
};

// Makes `contents` the whole content of the file that `path` names, deciding
// from what is there before touching it, and never waiting on it:
// - nothing: a new file (a dangling symbolic link: its target);
// - a regular file: replaced through a temporary file in its folder, so that
//   a failure leaves it as it was, keeping its mode, access list and, where
//   permitted, its owner and group; a file with other names (hard links), or
//   one in a folder that may not be changed, is rewritten in place instead;
// - this process's own standard output or error (as "/dev/stdout"): written
//   to that stream;
// - anything else (a folder, FIFO, device or socket): refused, untouched.
// Symbolic links are followed. Throws FileError.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view contents);

}  // namespace life
