/*
 * Builds the library's pool on first call, capping its threads once before returning it.
 */
#include "app/base/background_work.h"

namespace vf {

QThreadPool& libraryWorkerPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

}  // namespace vf
