// The two sources the readers take their bytes from: a file (or stream), and
// text already in memory.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "FileIo.h"
#include "PatternFile.h"

namespace life {

// A regular file (or a stream, if accepted), open while the source lives.
// Throws FileError.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const std::filesystem::path& path,
                        StreamInput streams = StreamInput::Refused)
        : file_(path, streams) {}
    explicit FileSource(StandardInput input) : file_(input) {}
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override {
        return file_.Read(buffer, capacity);
    }

  private:
    InputFile file_;
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view text) : text_(text) {}
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override {
        const std::size_t count = std::min(capacity, text_.size());
        if (count != 0) std::memcpy(buffer, text_.data(), count);
        text_.remove_prefix(count);
        return count;
    }

  private:
    std::string_view text_;
};

}  // namespace life
