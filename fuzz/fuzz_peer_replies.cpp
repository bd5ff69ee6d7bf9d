// The replies a peer sends to this device's requests, read as the peer
// client and its callers read them: the content type (chosen by the first
// byte) and the body go through the client's reply decoding, then through
// what the prober makes of an info or hello reply and what a display and a
// source make of an item page and a state reply.

#include <array>

#include "app/core/base/json_depth.h"
#include "app/core/base/json_readers.h"
#include "app/gallery/session/display_state.h"
#include "app/gallery/session/session_wire.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/wire_records.h"
#include "fuzz/fuzz_support.h"

using namespace vf;

namespace {

[[noreturn]] void broken(const char* what) {
    fprintf(stderr, "reply reader invariant broken: %s\n", what);
    abort();
}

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

void checkState(const GalleryDisplayState& state, qsizetype n) {
    const std::optional<ShownSlide> slide = shownSlide(state, n);
    if (n > 0 && (!slide || slide->itemIndex < 0 || slide->itemIndex >= n)) {
        broken("a shown slide outside the show");
    }
}

template <class Read>
void attempt(Read read) {
    try {
        read();
    } catch (const WireReadError&) {
    } catch (const GallerySessionException&) {
    } catch (const RecordReadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    PeerResponse reply;
    reply.status = 200;
    reply.headers.set("content-type", kContentTypes[data[0] % kContentTypes.size()]);
    reply.body = fuzz::bytesOf(data + 1, size - 1);
    const QByteArray contentType = *reply.headers.value("content-type");

    // An asset is never parsed, whatever it claims to be.
    if (peerReplyJson(contentType, reply.body, PeerReplyLimits::bytesUpTo(1 << 20))) {
        broken("a byte reply decoded as JSON");
    }
    reply.json = peerReplyJson(contentType, reply.body, PeerReplyLimits{});
    if (!reply.json) {
        return 0;
    }
    checkDecoded(*reply.json, reply.body);

    // The prober: an info or hello reply.
    if (const std::optional<RegisterDto> described = describedDevice(reply)) {
        const Device device =
            deviceFromRegisterDto(*described, QStringLiteral("10.231.0.7"), 41287);
        if (device.port < 1 || device.port > 65535) {
            broken("a device with a port outside 1..65535");
        }
        (void)device.toString();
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
        attempt([&] { checkState(readAcceptReply(*reply.json, n).state, n); });
        attempt([&] { checkState(readReceiverState(*reply.json, n).state, n); });
    }
    return 0;
}
