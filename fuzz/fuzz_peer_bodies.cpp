// The JSON bodies peers send to the remote API (hello and register, pair,
// notify), read as the routes read them: UTF-8 text, then JSON, then the
// record of each route; and the device made of a description.

#include <QStringDecoder>

#include "app/base/json_readers.h"
#include "app/net/peers/wire_records.h"
#include "fuzz/peer_input_checks.h"

using namespace vf;
using fuzz::attempt;

namespace {

template <class Record>
void readRecord(const Json& json) {
    attempt([&] {
        const Record record = Record::fromJson(json);
        (void)record.toString();
        (void)record.toJson();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(fuzz::bytesOf(data, size));
    if (decoder.hasError()) {
        return 0;
    }
    const std::optional<Json> json = parseJson(text);
    if (!json || !json->is_object()) {
        return 0;
    }
    readRecord<RegisterDto>(*json);
    readRecord<PairDto>(*json);
    readRecord<NotifyDto>(*json);
    readRecord<Device>(*json);
    attempt([&] { fuzz::checkDescribedDevice(RegisterDto::fromJson(*json)); });
    return 0;
}
