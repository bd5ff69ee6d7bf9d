// The JSON bodies peers send to the remote API (hello and register, pair,
// notify), read as the routes read them: UTF-8 text, then JSON, then the
// record of each route; and the device made of a description.

#include <QStringDecoder>

#include "app/core/base/json_readers.h"
#include "app/net/peers/wire_records.h"
#include "fuzz/fuzz_support.h"

using namespace vf;

namespace {

template <class Record>
void readRecord(const Json& json) {
    try {
        const Record record = Record::fromJson(json);
        (void)record.toString();
        (void)record.toJson();
    } catch (const RecordReadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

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
    try {
        const RegisterDto description = RegisterDto::fromJson(*json);
        (void)isCompatibleVersion(description.version);
        const Device device =
            deviceFromRegisterDto(description, QStringLiteral("10.231.0.7"), 41287);
        if (device.port < 1 || device.port > 65535) {
            fprintf(stderr, "a device with a port outside 1..65535\n");
            abort();
        }
        (void)device.toString();
    } catch (const RecordReadError&) {
    }
    return 0;
}
