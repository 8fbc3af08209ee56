// The file services the pattern code needs, with the operating system kept
// in this one place: opening and reading a file, replacing a file's contents
// without ever leaving it half written, and the texts of I/O errors.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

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

// A file open for reading; closed when destroyed.
class InputFile {
  public:
    // Throws FileError when the file cannot be opened.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `capacity` bytes; 0 at the end of the file. Throws FileError.
    std::size_t Read(unsigned char* buffer, std::size_t capacity);

  private:
    std::FILE* file_;
};

// Makes `contents` the whole content of the file at `path`, creating it or
// replacing it. Written to a temporary file in the same folder first, so a
// failure leaves any earlier file untouched. Throws FileError.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view contents);

}  // namespace life
