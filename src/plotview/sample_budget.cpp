/*
 * Counts the sample memory of all plots in one process against a common total. SampleBudget keeps
 * the count under a mutex, and BudgetShare owns a part of it, returning that part on destruction
 * or when assigned over. Moving or absorbing a share passes the bytes on without touching the
 * count, so they are given back once.
 */
#include "plotview/sample_budget.h"

#include <algorithm>
#include <utility>

namespace korvane::plotview {

SampleBudget& SampleBudget::process() {
    static SampleBudget budget;
    return budget;
}

bool SampleBudget::take(std::size_t bytes) {
    const std::scoped_lock lock(mutex_);
    // taken_ can exceed total_ after takeAnyway() or a smaller setTotal(), and the unsigned
    // difference would wrap. With 120 taken of 100, nothing is left.
    if (bytes > total_ - std::min(taken_, total_)) {
        return false;
    }
    taken_ += bytes;
    return true;
}

void SampleBudget::takeAnyway(std::size_t bytes) {
    const std::scoped_lock lock(mutex_);
    taken_ += bytes;
}

void SampleBudget::giveBack(std::size_t bytes) {
    const std::scoped_lock lock(mutex_);
    taken_ -= std::min(bytes, taken_);
}

std::size_t SampleBudget::left() const {
    const std::scoped_lock lock(mutex_);
    return total_ - std::min(taken_, total_);
}

std::size_t SampleBudget::total() const {
    const std::scoped_lock lock(mutex_);
    return total_;
}

void SampleBudget::setTotal(std::size_t bytes) {
    const std::scoped_lock lock(mutex_);
    total_ = bytes;
}

std::size_t SampleBudget::pageBytes() const {
    const std::scoped_lock lock(mutex_);
    return pageBytes_;
}

void SampleBudget::setPageBytes(std::size_t bytes) {
    const std::scoped_lock lock(mutex_);
    pageBytes_ = bytes;
}

BudgetShare BudgetShare::forced(std::size_t bytes) {
    SampleBudget::process().takeAnyway(bytes);
    BudgetShare share;
    share.bytes_ = bytes;
    share.taken_ = true;
    return share;
}

BudgetShare BudgetShare::ifLeft(std::size_t bytes) {
    BudgetShare share;
    if (SampleBudget::process().take(bytes)) {
        share.bytes_ = bytes;
        // Kept apart from the byte count, so a granted share of 0 bytes still tests true.
        share.taken_ = true;
    }
    return share;
}

BudgetShare::BudgetShare(BudgetShare&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)), taken_(std::exchange(other.taken_, false)) {}

BudgetShare& BudgetShare::operator=(BudgetShare&& other) noexcept {
    if (this != &other) {
        // The old bytes go back first, as bytes_ is about to be overwritten.
        if (taken_) {
            SampleBudget::process().giveBack(bytes_);
        }
        bytes_ = std::exchange(other.bytes_, 0);
        taken_ = std::exchange(other.taken_, false);
    }
    return *this;
}

void BudgetShare::absorb(BudgetShare other) {
    if (other.taken_) {
        // Emptied so that the parameter's destructor returns nothing: 30 absorbing 20 gives back
        // 50, once.
        bytes_ += std::exchange(other.bytes_, 0);
        other.taken_ = false;
        taken_ = true;
    }
}

BudgetShare::~BudgetShare() {
    if (taken_) {
        SampleBudget::process().giveBack(bytes_);
    }
}

}  // namespace korvane::plotview
