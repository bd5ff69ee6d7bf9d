// The replies a peer sends to this device's requests, read as the peer
// client and its callers read them: the content type (chosen by the first
// byte) and the body go through the client's reply decoding within its byte
// cap, then through what the prober makes of an info or hello reply, what a
// display makes of an item page and of a picture, and what a source makes of
// an accept reply and a state reply.

#include <array>

#include "app/base/json_depth.h"
#include "app/base/json_readers.h"
#include "app/gallery/renditions/received_picture.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/peers/peer_http_client.h"
#include "app/session/session_wire.h"
#include "fuzz/peer_input_checks.h"

using namespace vf;
using fuzz::attempt;
using fuzz::broken;
using fuzz::checkShownSlide;

namespace {

// The edge a display asks its pictures at, small so that a picture beyond
// twice of it stays small too.
constexpr int kPictureEdge = 32;
// A cap below the fuzzer's input size, so that replies beyond it come up.
constexpr qint64 kSmallCap = 512;

constexpr std::array<const char*, 5> kContentTypes{"application/json",
                                                   "application/json; charset=utf-8", "text/plain",
                                                   "image/jpeg", "APPLICATION/JSON"};

struct Shape {
    std::ptrdiff_t keys = 0;
    std::size_t longestString = 0;
    int depth = 0;
};

void measure(const Json& value, int depth, Shape& shape) {
    shape.depth = std::max(shape.depth, depth);
    if (value.is_string()) {
        shape.longestString =
            std::max(shape.longestString, value.get_ref<const std::string&>().size());
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            ++shape.keys;
            shape.longestString = std::max(shape.longestString, key.size());
            measure(member, depth + 1, shape);
        }
    } else if (value.is_array()) {
        for (const Json& element : value) {
            measure(element, depth + 1, shape);
        }
    }
}

// A decoded reply keeps within the limits that were checked on its text,
// and holds what a direct parse of that text holds.
void checkDecoded(const Json& value, const QByteArray& body) {
    const JsonTextLimits limits;
    Shape shape;
    measure(value, value.is_structured() ? 1 : 0, shape);
    if (shape.keys > limits.maxKeys) {
        broken("more keys than the limit");
    }
    if (static_cast<std::ptrdiff_t>(shape.longestString) > limits.maxStringBytes) {
        broken("a string longer than the limit");
    }
    if (shape.depth > limits.maxDepth) {
        broken("deeper than the limit");
    }
    const nlohmann::json direct = nlohmann::json::parse(body.constBegin(), body.constEnd());
    if (nlohmann::json(value) != direct) {
        broken("the decoded reply differs from the text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    PeerResponse reply;
    reply.status = 200;
    reply.headers.set("content-type", kContentTypes[data[0] % kContentTypes.size()]);
    reply.body = fuzz::bytesOf(data + 1, size - 1);
    const QByteArray contentType = *reply.headers.value("content-type");

    // An asset is never parsed, whatever it claims to be; its bytes are
    // decoded as the slide view decodes them, into the edge asked for.
    if (peerReplyJson(contentType, reply.body, PeerReplyLimits::bytesUpTo(1 << 20))) {
        broken("a byte reply decoded as JSON");
    }
    if (contentType == "image/jpeg") {
        const QImage picture = decodeReceivedPicture(reply.body, kPictureEdge);
        if (picture.width() > kPictureEdge || picture.height() > kPictureEdge) {
            broken("a picture decoded beyond the edge asked for");
        }
        return 0;
    }
    // Nothing beyond the byte cap is decoded.
    PeerReplyLimits small;
    small.maxBytes = kSmallCap;
    if (reply.body.size() > kSmallCap && peerReplyJson(contentType, reply.body, small)) {
        broken("a reply beyond its byte cap decoded");
    }
    reply.json = peerReplyJson(contentType, reply.body, PeerReplyLimits{});
    if (!reply.json) {
        return 0;
    }
    checkDecoded(*reply.json, reply.body);

    // The prober: an info or hello reply.
    if (const std::optional<RegisterDto> described = describedDevice(reply)) {
        fuzz::checkDescribedDevice(*described);
    }
    // The display: an item page.
    attempt([&] {
        const QList<GallerySessionItem> page = itemsOfPage(*reply.json);
        const Json& items = jsonValueOf(*reply.json, "items");
        if (page.size() != static_cast<qsizetype>(items.size())) {
            broken("a page with another number of items than it holds");
        }
    });
    // The source: the accept reply and the state replies.
    for (const qsizetype n : {qsizetype(1), qsizetype(3), qsizetype(kMaxSessionItemCount)}) {
        attempt([&] { checkShownSlide(readAcceptReply(*reply.json, n).state, n); });
        attempt([&] { checkShownSlide(readReceiverState(*reply.json, n).state, n); });
    }
    return 0;
}
