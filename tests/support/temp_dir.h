#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace korvane::testing {

// A fresh folder of the test's own, removed with everything in it at the end.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "korvane-test-") {
#ifdef _WIN32
        // No mkdtemp here; a folder that create_directory makes is ours alone all the same.
        std::random_device seed;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / (prefix + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = std::filesystem::canonical(candidate);
            }
        }
        if (path_.empty()) {
            throw std::runtime_error("no temporary folder");
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = std::filesystem::canonical(pattern);
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const {
        return path_;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace korvane::testing
