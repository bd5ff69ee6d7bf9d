/*
 * Supplies random bytes that repeat for the same seed and the same order of draws.
 */
#pragma once

#include <QList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <random>

#include "app/session/secure_random.h"
#include "tests/support/fake_clock.h"

namespace vf::test {

// A repeatable stand-in for the secure random source.
class SeededRandom final : public SecureRandom {
  public:
    explicit SeededRandom(quint64 seed) : engine_(seed) {}
    void fill(unsigned char* data, std::size_t size) override;
    std::size_t bytesDrawn() const { return drawn_; }

  private:
    std::mt19937_64 engine_;
    // Total bytes over all fills, so a test can tell whether code drew any.
    std::size_t drawn_ = 0;
};

}  // namespace vf::test
