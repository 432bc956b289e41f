#include "platform/read_only_file.h"

#include <utility>

namespace korvane {

// Ownership of the descriptor is the same on every system; only closing it is not.

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            closeDescriptor(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (descriptor_ >= 0) {
        closeDescriptor(descriptor_);
    }
}

bool heldOpenForWriting(const std::string& path) {
    return ReadOnlyFile::openShared(path).has_value() &&
           !ReadOnlyFile::openExclusive(path).has_value();
}

}  // namespace korvane
