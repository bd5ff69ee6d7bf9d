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

namespace {

bool isTag(char32_t c) {
    return c >= 0xE0020 && c <= 0xE007F;
}

// The joiners and an emoji's tags are format characters too, but they only
// join what stands beside them: Persian and Indic names need the joiners,
// emoji sequences and subdivision flags the joiner and the tags. Neither
// breaks a line nor turns text around, so they stay where they make a
// sequence; a tag outside a flag's sequence goes like any other control.
bool keptInShownText(char32_t c, char32_t previous) {
    if (!isLayoutControl(c)) {
        return true;
    }
    if (c == 0x200C || c == 0x200D) {
        return true;
    }
    return isTag(c) && (previous == 0x1F3F4 || isTag(previous));
}

}  // namespace

QString shownPeerText(QStringView text) {
    QString out;
    out.reserve(text.size());
    char32_t previous = 0;  // the last code point kept
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar unit = text.at(i);
        char32_t c = unit.unicode();
        qsizetype length = 1;
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, text.at(i + 1));
            length = 2;
        }
        if (keptInShownText(c, previous)) {
            out.append(text.mid(i, length));
            previous = c;
        }
        i += length;
    }
    return out;
}

}  // namespace vf
