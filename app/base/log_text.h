#pragma once

#include <QString>
#include <QStringView>

namespace vf {

// The most characters (code points) of one outside text a log line carries.
inline constexpr qsizetype kMaxLogTextLength = 200;

// A character that can break a line or change how the text around it is
// drawn: a control character (Unicode Cc: C0 including CR, LF, TAB, NUL and
// ESC; DEL; C1), a format character (Cf: bidirectional marks, overrides and
// isolates, zero-width characters, the byte-order mark), a line or
// paragraph separator, or half of a surrogate pair on its own.
bool isLayoutControl(char32_t c);

// A text that a peer or a file supplied, made safe to put into a log line or
// the network log: every layout control (isLayoutControl) becomes a space,
// so the text can neither start a line of its own, drive a terminal nor
// reorder what is shown; beyond kMaxLogTextLength code points it is cut
// (never inside a surrogate pair) and ends with "…". The stored value itself
// stays as it came; only what is logged goes through this.
QString sanitizeLogText(QStringView text);

// A name a peer gave itself (or any other text of a peer) as the screens
// show it: on one line, with every layout control (isLayoutControl)
// removed but the joiners and an emoji flag's tags, so that it can neither draw a line of its own
// (a made-up address under it) nor turn what stands beside it around. The stored value stays as it
// came.
QString shownPeerText(QStringView text);

}  // namespace vf
