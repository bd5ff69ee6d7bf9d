// What reading a peer's JSON costs the event loop: parseJson (the limits'
// scan, the parse, the copy into the ordered value) of hostile texts with
// many keys and of the largest legal ones, next to a direct parse into
// ordered objects as a comparison. Prints milliseconds only.
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

#include "app/base/json_readers.h"
#include "app/session/session_wire.h"
#include "tests/support/json_texts.h"

using namespace vf;

namespace {

using test::objectOfKeys;

// The best of a few runs, in milliseconds.
double bestMs(const std::function<void()>& run, int rounds = 5) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void report(const char* what, const QByteArray& text) {
    bool parsed = false;
    const double ms = bestMs([&] { parsed = parseJson(text).has_value(); });
    std::printf("%-52s %9lld bytes %10.3f ms  %s\n", what, static_cast<long long>(text.size()), ms,
                parsed ? "parsed" : "refused");
}

void reportOrdered(const char* what, const QByteArray& text) {
    bool parsed = false;
    const double ms = bestMs(
        [&] {
            parsed =
                !Json::parse(text.constBegin(), text.constEnd(), nullptr, false).is_discarded();
        },
        1);
    std::printf("%-52s %9lld bytes %10.3f ms  %s\n", what, static_cast<long long>(text.size()), ms,
                parsed ? "parsed" : "refused");
}

}  // namespace

int main() {
    GalleryDisplayState state;
    state.shuffle = true;
    for (int i = kMaxSessionItemCount - 1; i >= 0; --i) {
        state.shuffleOrder.append(i);
    }
    const QByteArray legalState = jsonBytes(receiverStateToJson(state, true, true));
    QByteArray body64k = objectOfKeys(7751);
    std::printf("parseJson (limits scan, parse into sorted maps, copy):\n");
    report("100,000 keys (a hostile reply)", objectOfKeys(100000));
    report("7,751 keys (a hostile 64 KB request body)", body64k);
    report("4,096 keys (the most accepted)", objectOfKeys(4096));
    report("a state with a shuffle order of 10,000 items", legalState);
    std::printf("for comparison, a direct parse into ordered objects:\n");
    reportOrdered("4,096 keys", objectOfKeys(4096));
    reportOrdered("20,000 keys", objectOfKeys(20000));
    return 0;
}
