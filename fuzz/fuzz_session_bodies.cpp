// The JSON bodies of the show sessions (create body, accept reply, display
// and receiver state, commands, item pages) read by every reader a display
// or a source applies to a peer's body, for shows of several sizes.

#include "app/core/base/json_readers.h"
#include "app/gallery/session/session_wire.h"
#include "fuzz/fuzz_support.h"

using namespace vf;

namespace {

[[noreturn]] void broken(const char* what) {
    fprintf(stderr, "session reader invariant broken: %s\n", what);
    abort();
}

// Whatever state a peer sent, the slide it stands at is one of the show's.
void checkState(const GalleryDisplayState& state, qsizetype n) {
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

template <class Read>
void attempt(Read read) {
    try {
        read();
    } catch (const WireReadError&) {
    } catch (const GallerySessionException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> parsed = parseJson(fuzz::bytesOf(data, size));
    if (!parsed) {
        return 0;
    }
    const Json& body = *parsed;
    if (body.is_object()) {
        attempt([&] { (void)presentationFromJson(body); });
        attempt([&] { (void)sessionItemFromJson(body); });
        attempt([&] { (void)createBodyPairId(body); });
        attempt([&] {
            const CheckedCreateFields fields = checkCreateBodyFields(body);
            (void)fields.toString();
            attempt([&] { (void)readInitialItems(body, fields.itemCount); });
        });
        attempt([&] { (void)readInitialPresentation(body); });
        attempt([&] { (void)readInitialItems(body, kMaxInitialItems); });
        attempt([&] { (void)commandFromFullscreenBody(body); });
        attempt([&] { (void)itemsOfPage(body); });
        for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(40),
                                  qsizetype(kMaxSessionItemCount)}) {
            attempt([&] { checkState(displayStateFromJson(body, n), n); });
            attempt([&] { checkState(readAcceptReply(body, n).state, n); });
            attempt([&] { checkState(readReceiverState(body, n).state, n); });
        }
    }
    return 0;
}
