// The HTTP/1.1 request parser driven as a server connection drives it: the
// bytes arrive in pieces; the header is parsed first; then the body is read
// up to a limit (refused beyond it), or dropped when the handler does not
// read it; a kept-alive connection parses the next request from what is
// left. The first input byte picks the piece size and the body limit, the
// second how the handler treats the body; the rest is the byte stream.

#include <QUrl>
#include <algorithm>

#include "app/net/http/request_parser.h"
#include "app/net/http/router.h"
#include "fuzz/fuzz_support.h"

using vf::RequestParser;

namespace {

constexpr qsizetype kPieceSizes[] = {1, 2, 7, 64, 1024, 16 * 1024, 1 << 30};
constexpr qsizetype kBodyLimits[] = {0, 1, 100, 4096, 65536};

using vf::fuzz::broken;

// One connection: the pieces of `stream` handed over one after another.
class Connection {
  public:
    Connection(QByteArray stream, qsizetype pieceSize)
        : stream_(std::move(stream)), pieceSize_(pieceSize) {}

    // Moves the next piece into the input buffer; false at the end.
    bool receive() {
        if (offset_ >= stream_.size()) {
            return false;
        }
        const qsizetype n = std::min(pieceSize_, stream_.size() - offset_);
        input += stream_.mid(offset_, n);
        offset_ += n;
        return true;
    }

    QByteArray input;

  private:
    QByteArray stream_;
    qsizetype pieceSize_;
    qsizetype offset_ = 0;
};

void inspectHead(const RequestParser::Head& head) {
    const qsizetype mark = head.target.indexOf('?');
    const QByteArray rawPath = mark < 0 ? head.target : head.target.left(mark);
    (void)QUrl::fromPercentEncoding(rawPath);
    (void)vf::decodedPathSegments(rawPath);
    (void)head.headers.value("content-type");
    (void)head.headers.value("transfer-encoding");
}

// One request of the connection; false when the connection ends after it.
bool serveRequest(Connection& connection, qsizetype bodyLimit, bool readsBody) {
    RequestParser parser;
    RequestParser::Result result = RequestParser::Result::needMore;
    while (true) {
        result = parser.feed(connection.input);
        if (result != RequestParser::Result::needMore) {
            break;
        }
        if (!connection.receive()) {
            return false;
        }
    }
    if (result == RequestParser::Result::error) {
        (void)parser.errorText();
        return false;
    }
    if (!parser.headerDone()) {
        broken("a header result before the header was done");
    }
    const RequestParser::Head head = parser.head();
    inspectHead(head);

    QByteArray received;
    bool complete = parser.messageDone();
    if (!readsBody) {
        // The handler answered without reading: what has arrived is dropped.
        parser.setBodySink({});
        if (!complete) {
            complete = parser.feed(connection.input) == RequestParser::Result::messageDone;
        }
        return complete && head.keepAlive;
    }
    if (head.contentLength && *head.contentLength > static_cast<quint64>(bodyLimit)) {
        return false;  // refused from the header
    }
    parser.setBodySink([&received](const char* data, std::size_t size) {
        received.append(data, qsizetype(size));
    });
    while (!complete) {
        result = parser.feed(connection.input);
        if (result == RequestParser::Result::error) {
            return false;
        }
        if (result == RequestParser::Result::messageDone) {
            complete = true;
            break;
        }
        if (received.size() > bodyLimit) {
            return false;  // refused once past the limit
        }
        if (!connection.receive()) {
            return false;
        }
    }
    if (head.contentLength && static_cast<quint64>(received.size()) != *head.contentLength) {
        broken("a complete body of another size than its Content-Length");
    }
    if (!parser.messageDone()) {
        broken("a complete message the parser does not call done");
    }
    return head.keepAlive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const qsizetype pieceSize = kPieceSizes[data[0] % std::size(kPieceSizes)];
    const qsizetype bodyLimit =
        kBodyLimits[(data[0] / std::size(kPieceSizes)) % std::size(kBodyLimits)];
    const bool readsBody = (data[1] & 1) == 0;
    Connection connection(vf::fuzz::bytesOf(data + 2, size - 2), pieceSize);
    // A connection serves at most a few requests here; each one is new input
    // to the same parser code.
    for (int i = 0; i < 16 && serveRequest(connection, bodyLimit, readsBody); ++i) {
    }
    return 0;
}
