#include "app/base/log_text.h"

#include <algorithm>

namespace vf {

namespace {

bool replacedInLogs(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString sanitizeLogText(QStringView text) {
    QString out;
    out.reserve(std::min(text.size(), kMaxLogTextLength * 2) + 1);
    qsizetype codePoints = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (codePoints == kMaxLogTextLength) {
            out += QChar(0x2026);
            break;
        }
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += unit;
            out += text.at(i + 1);
            i += 2;
        } else {
            out += replacedInLogs(unit.unicode()) ? QChar(u' ') : unit;
            ++i;
        }
        ++codePoints;
    }
    return out;
}

}  // namespace vf
