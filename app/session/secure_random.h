#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstddef>

namespace vf {

// A source of unpredictable bytes: session tokens and shuffle orders draw
// from it. Tests pass a seeded source.
class SecureRandom {
  public:
    virtual ~SecureRandom() = default;
    virtual void fill(unsigned char* data, std::size_t size) = 0;

    QByteArray bytes(qsizetype count);
    quint32 nextUInt32();
    // A uniform value in 0..bound-1 (0 when bound is 0 or 1), without the
    // bias of a plain modulo.
    quint32 uniformBelow(quint32 bound);
};

// The operating system's generator through OpenSSL; a failure to draw is
// an error, never a weaker value.
class OpenSslRandom final : public SecureRandom {
  public:
    void fill(unsigned char* data, std::size_t size) override;
};

}  // namespace vf
