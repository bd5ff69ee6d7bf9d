#pragma once

// What every fuzz target shares: a core application object for the Qt
// classes that want one, and logging that formats every record (so that a
// text from the input reaches the log formatting) without printing it.

#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "app/core/base/logging.h"

namespace vf::fuzz {

inline void setUp() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    logging::setRootLevel(LogLevel::all);
    logging::setListener([](const LogRecord& record) { (void)logging::formatLogRecord(record); });
}

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace vf::fuzz
