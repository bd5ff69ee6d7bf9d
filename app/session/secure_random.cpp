#include "app/session/secure_random.h"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace vf {

QByteArray SecureRandom::bytes(qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    fill(reinterpret_cast<unsigned char*>(out.data()), static_cast<std::size_t>(count));
    return out;
}

quint32 SecureRandom::nextUInt32() {
    unsigned char b[4];
    fill(b, sizeof b);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

quint32 SecureRandom::uniformBelow(quint32 bound) {
    if (bound <= 1) {
        return 0;
    }
    // Values below 2^32 mod bound would make the low results likelier.
    const quint32 threshold = (0u - bound) % bound;
    for (;;) {
        const quint32 x = nextUInt32();
        if (x >= threshold) {
            return x % bound;
        }
    }
}

void OpenSslRandom::fill(unsigned char* data, std::size_t size) {
    while (size > 0) {
        const int chunk = size > std::size_t(INT_MAX) ? INT_MAX : static_cast<int>(size);
        if (RAND_bytes(data, chunk) != 1) {
            throw std::runtime_error("secure random source failed");
        }
        data += chunk;
        size -= std::size_t(chunk);
    }
}

}  // namespace vf
