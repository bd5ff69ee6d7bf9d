// The JSON bodies of the show sessions (create body, accept reply, display
// and receiver state, commands, item pages) read by every reader a display
// or a source applies to a peer's body, for shows of several sizes.

#include "app/base/json_readers.h"
#include "app/session/session_wire.h"
#include "fuzz/peer_input_checks.h"

using namespace vf;
using fuzz::attempt;
using fuzz::checkShownSlide;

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
            attempt([&] { checkShownSlide(displayStateFromJson(body, n), n); });
            attempt([&] { checkShownSlide(readAcceptReply(body, n).state, n); });
            attempt([&] { checkShownSlide(readReceiverState(body, n).state, n); });
        }
    }
    return 0;
}
