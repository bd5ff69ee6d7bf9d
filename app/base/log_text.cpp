#include "app/base/log_text.h"

#include <algorithm>

namespace vf {

bool isLayoutControl(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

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
            out += isLayoutControl(unit.unicode()) ? QChar(u' ') : unit;
            ++i;
        }
        ++codePoints;
    }
    return out;
}

QString shownPeerText(QStringView text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const QChar low = text.at(i + 1);
            if (!isLayoutControl(QChar::surrogateToUcs4(unit, low))) {
                out += unit;
                out += low;
            }
            i += 2;
            continue;
        }
        if (!isLayoutControl(unit.unicode())) {
            out += unit;
        }
        ++i;
    }
    return out;
}

}  // namespace vf
