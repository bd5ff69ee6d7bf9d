#include "app/base/open_file_limit.h"

#include <sys/resource.h>

#include <limits>

namespace vf {

namespace {

qint64 asLimit(rlim_t value) {
    if (value == RLIM_INFINITY || value > static_cast<rlim_t>(std::numeric_limits<qint64>::max())) {
        return std::numeric_limits<qint64>::max();
    }
    return static_cast<qint64>(value);
}

}  // namespace

qint64 raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return asLimit(limit.rlim_cur);
}

qint64 openFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    return asLimit(limit.rlim_cur);
}

}  // namespace vf
