#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "rawfile/growing_rawfile.h"
#include "rawfile/plot.h"
#include "shared/file_stamp.h"

namespace korvane::launcher {

// What a look at a growing rawfile found: the time its transient has reached (nothing when it
// cannot tell: no rawfile yet, no complete point, the last plot is no transient) and the
// complete points of its last plot.
struct RawfileSeen {
    std::optional<double> simulatedTime;
    std::uint64_t points = 0;
};

// Follows the rawfile of one run while the simulator writes it: each look reads only what
// was appended since the one before and answers with the time the transient has reached,
// the scale value of the last complete point of the file's last plot when that plot's scale
// is time. Nothing when the file holds no such point yet or cannot be read (a simulator may
// be in the middle of a header).
class TransientProbe {
  public:
    // Whether a file already at the path when the probe is made belongs to the run: a new
    // run's simulator truncates its rawfile only once it has read the deck, so until then
    // the previous run's complete file is there.
    enum class FileThereNow { BelongsToTheRun, IsAnEarlierRun };

    TransientProbe(std::string rawfile, FileThereNow fileThereNow);

    // Stops reading early, answering nothing, once `stop` is set.
    RawfileSeen look(const std::atomic<bool>* stop = nullptr);

  private:
    std::string rawfile_;
    // The earlier run's file, passed over until the file changes.
    std::optional<FileStamp> earlier_;
    // The file's plots, followed as they are written.
    rawfile::RawfileFollower follower_;
    // The time the followed plot has reached, when its scale is time.
    std::optional<double> reached_;
};

// The time the transient of a rawfile has reached, read once from the start.
std::optional<double> transientTimeReached(const std::string& rawfile);

// One look after another at the rawfile of one run; each may be called on any thread, one at
// a time.
using RawfileLook = std::function<RawfileSeen(const std::atomic<bool>* stop)>;
// Makes the looks for a run about to write `rawfile`.
using RawfileFollower = std::function<RawfileLook(const std::string& rawfile)>;
// The follower of real runs: a file at the path before the run is an earlier run's.
RawfileLook followRunRawfile(const std::string& rawfile);

}  // namespace korvane::launcher
