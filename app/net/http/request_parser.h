#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/net/http/http_types.h"

namespace vf {

// An incremental HTTP/1.1 request parser over Boost.Beast's parser. It
// stops after the header, so that the body is parsed only when someone
// asks for it; body bytes go to the sink, or are dropped without one.
class RequestParser {
  public:
    struct Head {
        QByteArray method;
        QByteArray target;
        int version = 11;
        HttpHeaders headers;
        std::optional<quint64> contentLength;
        bool keepAlive = true;
        bool expectsContinue = false;
    };

    enum class Result { needMore, headerDone, messageDone, error };
    using BodySink = std::function<void(const char* data, std::size_t size)>;

    explicit RequestParser(quint32 headerLimit = 16 * 1024);
    ~RequestParser();
    RequestParser(const RequestParser&) = delete;
    RequestParser& operator=(const RequestParser&) = delete;

    // Parses from the front of `input` and removes what it consumed. Before
    // the header is complete it parses the header only; afterwards it
    // parses body bytes while any are given. HeaderDone is returned once,
    // MessageDone once the whole message has been parsed.
    Result feed(QByteArray& input);

    bool headerDone() const;
    bool messageDone() const;
    const Head& head() const;
    QString errorText() const;
    // The status that answers the error: 501 for a transfer coding other
    // than "chunked", else 400.
    int errorStatus() const;

    void setBodySink(BodySink sink);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vf
