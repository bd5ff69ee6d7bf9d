#pragma once

#include <QtGlobal>

namespace vf {

// Raises the process's soft limit on open files to its hard limit, so that
// many peers, files and outgoing requests fit beside each other (the soft
// limit is often 1,024 while the hard limit is far higher). Returns the
// soft limit in force afterwards.
qint64 raiseOpenFileLimit();

// The soft limit on open files in force now.
qint64 openFileLimit();

}  // namespace vf
