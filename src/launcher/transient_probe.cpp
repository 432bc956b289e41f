#include "launcher/transient_probe.h"

#include <cmath>
#include <exception>

#include "rawfile/rawfile_reader.h"
#include "shared/text_rules.h"

namespace korvane::launcher {

std::optional<double> transientTimeReached(const std::string& rawfile) {
    try {
        rawfile::Rawfile file(rawfile);
        std::optional<rawfile::Plot> last;
        file.walk([&last](const rawfile::Plot& plot) {
            last = plot;
            return true;
        });
        // A later analysis (an .ac after the .tran) means the transient has ended.
        if (!last || last->variables.empty() || last->completePoints == 0 ||
            !equalsIgnoringCase(last->variables.front().type, "time")) {
            return std::nullopt;
        }
        const std::optional<double> reached = file.lastScaleValue();
        if (!reached || !std::isfinite(*reached)) {
            return std::nullopt;
        }
        return std::fabs(*reached);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace korvane::launcher
