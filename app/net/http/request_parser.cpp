#include "app/net/http/request_parser.h"

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <limits>

namespace vf {

namespace http = boost::beast::http;
using boost::beast::string_view;
using boost::system::error_code;

namespace {

QByteArray bytesOf(string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The transfer codings of every Transfer-Encoding field, in order, in lower
// case; empty list elements are skipped.
QList<QByteArray> transferCodings(const HttpHeaders& headers) {
    QList<QByteArray> codings;
    for (const HttpHeaders::Field& f : headers.fields()) {
        if (f.name != "transfer-encoding") {
            continue;
        }
        for (const QByteArray& element : f.value.split(',')) {
            const QByteArray coding = element.trimmed().toLower();
            if (!coding.isEmpty()) {
                codings.append(coding);
            }
        }
    }
    return codings;
}

class Parser final : public http::basic_parser<true> {
  public:
    RequestParser::Head head;
    RequestParser::BodySink sink;
    bool unknownTransferCoding = false;

  protected:
    void on_request_impl(http::verb, string_view method, string_view target, int version,
                         error_code&) override {
        head.method = bytesOf(method);
        head.target = bytesOf(target);
        head.version = version;
    }
    void on_response_impl(int, string_view, int, error_code& ec) override {
        ec = http::error::bad_version;
    }
    void on_field_impl(http::field, string_view name, string_view value, error_code&) override {
        head.headers.add(bytesOf(name), bytesOf(value));
    }
    void on_header_impl(error_code& ec) override {
        // Beast frames a body by "chunked" only when it is the last coding
        // and ignores any other: such a body would be read as the next
        // request. Only "chunked" alone is understood; with any other
        // coding the end of the body is unknown, so the request is refused.
        if (head.headers.contains("transfer-encoding")) {
            const QList<QByteArray> codings = transferCodings(head.headers);
            if (codings != QList<QByteArray>{QByteArrayLiteral("chunked")}) {
                unknownTransferCoding = !codings.isEmpty();
                ec = http::error::bad_transfer_encoding;
                return;
            }
        }
        head.keepAlive = keep_alive();
        if (auto length = content_length()) {
            head.contentLength = *length;
        }
        const auto expect = head.headers.value("expect");
        head.expectsContinue =
            head.version >= 11 && expect && expect->trimmed().toLower() == "100-continue";
    }
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    std::size_t on_body_impl(string_view body, error_code&) override {
        deliver(body);
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override {
        deliver(body);
        return body.size();
    }
    void on_finish_impl(error_code&) override {}

  private:
    void deliver(string_view body) {
        if (sink && !body.empty()) {
            sink(body.data(), body.size());
        }
    }
};

}  // namespace

struct RequestParser::Impl {
    Parser parser;
    bool headerReported = false;
    QString error;
};

RequestParser::RequestParser(quint32 headerLimit) : impl_(std::make_unique<Impl>()) {
    impl_->parser.header_limit(headerLimit);
    // Bodies are limited by their readers, not here. (A limit of none is
    // mis-compared by this Boost version, so the largest value stands for it.)
    impl_->parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    impl_->parser.eager(false);
}

RequestParser::~RequestParser() = default;

RequestParser::Result RequestParser::feed(QByteArray& input) {
    Parser& p = impl_->parser;
    if (!impl_->error.isEmpty()) {
        return Result::error;
    }
    while (true) {
        if (p.is_done()) {
            if (!impl_->headerReported) {
                impl_->headerReported = true;
                return Result::headerDone;
            }
            return Result::messageDone;
        }
        if (p.is_header_done() && !impl_->headerReported) {
            impl_->headerReported = true;
            return Result::headerDone;
        }
        if (input.isEmpty()) {
            return Result::needMore;
        }
        error_code ec;
        const std::size_t used = p.put(
            boost::asio::const_buffer(input.constData(), static_cast<std::size_t>(input.size())),
            ec);
        input.remove(0, static_cast<qsizetype>(used));
        if (ec == http::error::need_more) {
            if (used == 0) {
                return Result::needMore;
            }
            continue;
        }
        if (ec) {
            impl_->error = QString::fromStdString(ec.message());
            return Result::error;
        }
    }
}

bool RequestParser::headerDone() const {
    return impl_->parser.is_header_done();
}
bool RequestParser::messageDone() const {
    return impl_->parser.is_done();
}
const RequestParser::Head& RequestParser::head() const {
    return impl_->parser.head;
}
QString RequestParser::errorText() const {
    return impl_->error;
}
int RequestParser::errorStatus() const {
    return impl_->parser.unknownTransferCoding ? 501 : 400;
}
void RequestParser::setBodySink(BodySink sink) {
    impl_->parser.sink = std::move(sink);
}

}  // namespace vf
