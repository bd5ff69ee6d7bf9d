/*
 * Fills each byte from one engine step, so splitting a fill does not change the sequence.
 */
#include "tests/support/session_fakes.h"

#include <stdexcept>

namespace vf::test {

void SeededRandom::fill(unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<unsigned char>(engine_() & 0xff);
    }
    drawn_ += size;
}

}  // namespace vf::test
