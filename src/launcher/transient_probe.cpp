#include "launcher/transient_probe.h"

#include <cmath>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "rawfile/rawfile_reader.h"
#include "shared/text_rules.h"

namespace korvane::launcher {

TransientProbe::TransientProbe(std::string rawfile, FileThereNow fileThereNow)
    : rawfile_(std::move(rawfile)) {
    if (fileThereNow == FileThereNow::IsAnEarlierRun) {
        earlier_ = markOf(rawfile_);
    }
}

TransientProbe::FileMark TransientProbe::markOf(const std::string& path) {
    FileMark mark;
    std::error_code error;
    const std::filesystem::path file(path);
    mark.size = std::filesystem::file_size(file, error);
    if (error) {
        return {};
    }
    mark.written = std::filesystem::last_write_time(file, error);
    mark.exists = !error;
    return mark;
}

void TransientProbe::forget() {
    plot_.reset();
    plotEnded_ = false;
    nextOffset_ = 0;
    nextIndex_ = 0;
    reached_.reset();
}

RawfileSeen TransientProbe::look(const std::atomic<bool>* stop) {
    if (earlier_) {
        // Truncating or replacing the file changes its time of writing, appending its size.
        if (markOf(rawfile_) == *earlier_) {
            return {};
        }
        earlier_.reset();
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(rawfile_, error);
    if (error) {
        forget();
        return {};
    }
    if (plot_ && size < plot_->dataEnd) {
        forget();  // cut back: written anew from the start
    }
    try {
        rawfile::Rawfile file(rawfile_);
        for (;;) {
            if (!plot_ || plotEnded_) {
                std::optional<rawfile::Plot> next = file.plotAt(nextOffset_, nextIndex_);
                if (!next) {
                    break;  // the next plot's header has not begun yet
                }
                plot_ = std::move(next);
                plotEnded_ = false;
                reached_.reset();
            }
            rawfile::Plot& plot = *plot_;
            const bool timeScale =
                !plot.variables.empty() && equalsIgnoringCase(plot.variables.front().type, "time");
            // An ASCII plot hands its scale over as it is read; a binary one is read at its end.
            std::optional<double> last;
            const bool ascii = plot.form == rawfile::DataForm::Ascii;
            plotEnded_ = file.readAppended(
                plot, timeScale && ascii ? std::vector<std::size_t>{0} : std::vector<std::size_t>{},
                [&](const double* values, std::size_t points) {
                    last = values[(points - 1) * plot.valueWidth()];
                },
                stop);
            if (timeScale) {
                if (!ascii) {
                    last = file.lastScaleValue(plot);
                }
                if (last && std::isfinite(*last)) {
                    reached_ = std::fabs(*last);
                }
            }
            if (!plotEnded_) {
                break;
            }
            nextOffset_ = plot.dataEnd;
            nextIndex_ = plot.index + 1;
        }
    } catch (const std::exception&) {
        // A header in the middle of being written reads at a later look; a file that changed
        // under us is read again from its start.
        if (!plotEnded_) {
            forget();
            return {};
        }
    }
    if (!plot_ || (stop != nullptr && stop->load())) {
        return {};
    }
    // A later analysis (an .ac after the .tran) means the transient has ended.
    const bool timeScale =
        !plot_->variables.empty() && equalsIgnoringCase(plot_->variables.front().type, "time");
    RawfileSeen seen;
    seen.points = plot_->completePoints;
    if (timeScale && seen.points > 0) {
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
