#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace korvane {

// A file opened for reading; closed exactly once, when the object goes.
class ReadOnlyFile {
  public:
    // Opens while other programs may read and write the file. Never blocks, also not on a
    // FIFO or a device.
    static std::optional<ReadOnlyFile> openShared(const std::string& path);

    // Opens only while no other program holds the file open for writing (a simulator still
    // writing it, say). Where the system cannot tell, this is openShared.
    static std::optional<ReadOnlyFile> openExclusive(const std::string& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Up to `size` bytes; 0 at the end, below 0 on a read error.
    long read(char* buffer, std::size_t size);

  private:
    explicit ReadOnlyFile(int descriptor) : descriptor_(descriptor) {}
    static void closeDescriptor(int descriptor);  // the system's own close
    int descriptor_ = -1;
};

// Another program holds the file open for writing (a simulator still writing it). False when
// the file cannot be opened at all, and where the system cannot tell.
bool heldOpenForWriting(const std::string& path);

}  // namespace korvane
