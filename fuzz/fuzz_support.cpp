/*
 * Copies an input into a byte array, ends the process with a message when a check fails, and sets
 * up the application object and logging before the first input.
 */
#include "fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "app/base/logging.h"

namespace vf::fuzz {

QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void broken(const char* what, const char* detail) {
    if (detail) {
        fprintf(stderr, "fuzz invariant broken: %s: %s\n", what, detail);
    } else {
        fprintf(stderr, "fuzz invariant broken: %s\n", what);
    }
    std::abort();
}

}  // namespace vf::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static, because QCoreApplication keeps a reference to argc and uses argv as long as it
    // lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    vf::logging::setRootLevel(vf::LogLevel::all);
    vf::logging::setListener(
        [](const vf::LogRecord& record) { (void)vf::logging::formatLogRecord(record); });
    return 0;
}
