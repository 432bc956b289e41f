#pragma once

#include <cstddef>
#include <mutex>

namespace korvane::plotview {

// The memory the plots of one process may keep of their samples, all windows together: a
// plot whose values fit keeps them whole; a larger one keeps a summary within what is left
// and reads exact samples from its file.
class SampleBudget {
  public:
    static constexpr std::size_t kDefaultBytes = std::size_t{256} << 20;
    // The pages of exact samples each plot read from its file keeps, beside the budget.
    static constexpr std::size_t kDefaultPageBytes = std::size_t{96} << 20;

    static SampleBudget& process();

    // Takes `bytes` when they are left; false, taking nothing, when not.
    bool take(std::size_t bytes);
    // Takes `bytes` whether or not they are left: nothing is left then.
    void takeAnyway(std::size_t bytes);
    void giveBack(std::size_t bytes);
    std::size_t left() const;
    std::size_t total() const;
    // A smaller or larger budget (tests); what is taken stays taken.
    void setTotal(std::size_t bytes);
    std::size_t pageBytes() const;
    // Fewer or more pages kept by the plots read from their files from now on (tests).
    void setPageBytes(std::size_t bytes);

  private:
    mutable std::mutex mutex_;
    std::size_t total_ = kDefaultBytes;
    std::size_t pageBytes_ = kDefaultPageBytes;
    std::size_t taken_ = 0;
};

// Bytes taken from the process's budget, given back when the share ends.
class BudgetShare {
  public:
    BudgetShare() = default;
    // A share of `bytes`, taken whether or not they are left: the least a plot needs.
    static BudgetShare forced(std::size_t bytes);
    // A share of `bytes` when they are left; none otherwise.
    static BudgetShare ifLeft(std::size_t bytes);
    BudgetShare(BudgetShare&& other) noexcept;
    BudgetShare& operator=(BudgetShare&& other) noexcept;
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    ~BudgetShare();

    std::size_t bytes() const { return bytes_; }
    explicit operator bool() const { return taken_; }
    // Takes another share's bytes over: given back with this one.
    void absorb(BudgetShare other);

  private:
    std::size_t bytes_ = 0;
    bool taken_ = false;
};

}  // namespace korvane::plotview
