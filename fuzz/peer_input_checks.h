#pragma once

// The checks shared by the targets that read what a peer sends (request
// bodies and replies): a reader run on input it may refuse, the slide a
// show's state stands at, and the device made of a description.

#include "app/base/json_readers.h"
#include "app/net/peers/wire_records.h"
#include "app/session/display_state.h"
#include "app/session/session_records.h"
#include "fuzz/fuzz_support.h"

namespace vf::fuzz {

// Runs a reader; the errors by which readers refuse input are no finding.
template <class Read>
void attempt(Read read) {
    try {
        read();
    } catch (const WireReadError&) {
    } catch (const GallerySessionException&) {
    } catch (const RecordReadError&) {
    }
}

// Whatever state a peer sent, the slide it stands at is one of the show's.
inline void checkShownSlide(const GalleryDisplayState& state, qsizetype n) {
    const std::optional<ShownSlide> slide = shownSlide(state, n);
    if (n == 0) {
        if (slide) {
            broken("a shown slide in an empty show");
        }
        return;
    }
    if (!slide || slide->position < 0 || slide->position >= n || slide->itemIndex < 0 ||
        slide->itemIndex >= n) {
        broken("a shown slide outside the show");
    }
    (void)state.toString();
}

// The device a description makes has a port a connection can use.
inline void checkDescribedDevice(const RegisterDto& description) {
    (void)isCompatibleVersion(description.version);
    const Device device = deviceFromRegisterDto(description, QStringLiteral("10.231.0.7"), 41287);
    if (device.port < 1 || device.port > 65535) {
        broken("a device with a port outside 1..65535");
    }
    (void)device.toString();
}

}  // namespace vf::fuzz
