#pragma once

#include <QByteArray>

namespace vf::test {

// A JSON object of n distinct keys ("k0" to "k<n-1>"), each 0: the shape a
// hostile peer floods the parser's key limit with.
inline QByteArray objectOfKeys(int n) {
    QByteArray text = "{";
    for (int i = 0; i < n; ++i) {
        text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
    }
    return text + "}";
}

}  // namespace vf::test
