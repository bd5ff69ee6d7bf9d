#pragma once

#include <QString>
#include <QStringView>

namespace vf {

// The most characters (code points) of one outside text a log line carries.
inline constexpr qsizetype kMaxLogTextLength = 200;

// A text that a peer or a file supplied, made safe to put into a log line or
// the network log: every control character (C0 including CR, LF, TAB, NUL
// and ESC; DEL; C1) and every bidirectional override or isolate becomes a
// space, so the text can neither start a line of its own, drive a terminal
// nor reorder what is shown; beyond kMaxLogTextLength code points it is cut
// (never inside a surrogate pair) and ends with "…". The stored or shown
// value itself stays as it came; only what is logged goes through this.
QString sanitizeLogText(QStringView text);

}  // namespace vf
