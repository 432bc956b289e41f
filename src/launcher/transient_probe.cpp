#include "launcher/transient_probe.h"

#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include "shared/text_rules.h"

namespace korvane::launcher {

namespace {

bool timeScale(const rawfile::Plot& plot) {
    return !plot.variables.empty() && equalsIgnoringCase(plot.variables.front().type, "time");
}

}  // namespace

TransientProbe::TransientProbe(std::string rawfile, FileThereNow fileThereNow)
    : rawfile_(std::move(rawfile)), follower_(rawfile_) {
    if (fileThereNow == FileThereNow::IsAnEarlierRun) {
        earlier_ = fileStamp(rawfile_);
    }
}

RawfileSeen TransientProbe::look(const std::atomic<bool>* stop) {
    if (earlier_) {
        // Truncating or replacing the file changes its time of writing, appending its size.
        if (fileStamp(rawfile_) == *earlier_) {
            return {};
        }
        earlier_.reset();
    }
    // An ASCII plot hands its scale over as it is read; a binary one is read at its end.
    std::optional<double> last;
    try {
        follower_.look(
            [&](const rawfile::Plot& plot) {
                reached_.reset();
                last.reset();
                return timeScale(plot) && plot.form == rawfile::DataForm::Ascii
                           ? std::vector<std::size_t>{0}
                           : std::vector<std::size_t>{};
            },
            [&](const rawfile::Plot& plot, const double* values, std::size_t points) {
                if (timeScale(plot) && plot.form == rawfile::DataForm::Ascii) {
                    last = values[(points - 1) * plot.valueWidth()];
                }
            },
            stop);
    } catch (const std::exception&) {
        // A header in the middle of being written reads at a later look; a file that changed
        // under us is read again from its start.
    }
    const std::optional<rawfile::Plot>& plot = follower_.plot();
    if (!plot || (stop != nullptr && stop->load())) {
        return {};
    }
    // A later analysis (an .ac after the .tran) means the transient has ended.
    if (timeScale(*plot)) {
        if (plot->form != rawfile::DataForm::Ascii) {
            try {
                last = follower_.lastScaleValue();
            } catch (const std::exception&) {
                last.reset();  // cut back under us: the next look reads it again
            }
        }
        if (last && std::isfinite(*last)) {
            reached_ = std::fabs(*last);
        }
    }
    RawfileSeen seen;
    seen.points = plot->completePoints;
    if (timeScale(*plot) && seen.points > 0) {
        seen.simulatedTime = reached_;
    }
    return seen;
}

std::optional<double> transientTimeReached(const std::string& rawfile) {
    return TransientProbe(rawfile, TransientProbe::FileThereNow::BelongsToTheRun)
        .look()
        .simulatedTime;
}

RawfileLook followRunRawfile(const std::string& rawfile) {
    auto probe =
        std::make_shared<TransientProbe>(rawfile, TransientProbe::FileThereNow::IsAnEarlierRun);
    return [probe](const std::atomic<bool>* stop) { return probe->look(stop); };
}

}  // namespace korvane::launcher
