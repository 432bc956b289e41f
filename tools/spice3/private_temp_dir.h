#pragma once

#include <optional>
#include <string>

namespace korvane::spice3 {

// A folder only this user can enter, with a name ngspice can take as one word, removed with
// everything in it at the end unless handed over.
class PrivateTempDir {
  public:
    // Under TMPDIR when ngspice can name paths there, else under /tmp.
    static std::optional<PrivateTempDir> create();

    PrivateTempDir(PrivateTempDir&& other) noexcept;
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(PrivateTempDir&&) = delete;
    ~PrivateTempDir();

    const std::string& path() const { return path_; }

    // Gives up the folder: from now on whoever has its path removes it (see removeSession).
    std::string release();

  private:
    explicit PrivateTempDir(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// Removes a folder handed over by release(), after checking it is one: only such a folder is
// ever removed this way, whatever path is given. False when it is none.
bool removeSession(const std::string& path);

}  // namespace korvane::spice3
