#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::rawfile {

// A file read at given offsets, beyond 4 GiB too. Reads go straight to the system: callers
// read in large blocks of their own.
class ByteFile {
  public:
    // Throws RawfileError when the file cannot be opened.
    explicit ByteFile(const std::string& path);
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ~ByteFile();

    // Reads up to `size` bytes at `offset`; fewer only at the end of the file. Throws
    // RawfileError on a read error.
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size);

    // The size now: a file still being written grows.
    std::uint64_t size();

    // The path names the file open here still: no other file was renamed into its place,
    // which leaves this one as it was.
    bool stillAtPath() const;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
#ifdef _WIN32
    void* file_ = nullptr;  // std::FILE*
#else
    int fd_ = -1;
#endif
};

}  // namespace korvane::rawfile
