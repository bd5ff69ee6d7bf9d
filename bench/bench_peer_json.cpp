// What reading a peer's JSON costs the event loop: parseJson (the limits'
// scan, the parse, the copy into the ordered value) of hostile texts with
// many keys and of the largest legal ones, and beside each the floor: a
// plain parse of the same text into the JSON library's sorted objects,
// timed the same way (the best of 5 runs), with the ratio. Prints
// milliseconds only.
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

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
    bool plainParsed = false;
    const double floorMs = bestMs([&] {
        plainParsed = !nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false)
                           .is_discarded();
    });
    std::printf("%-46s %9lld %10.3f %9s %10.3f %8.2f\n", what, static_cast<long long>(text.size()),
                ms, parsed ? "parsed" : "refused", floorMs, ms / floorMs);
    if (!plainParsed) {
        std::printf("  (the plain parse refused it)\n");
    }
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
    std::printf(
        "parseJson (limits scan, parse into sorted maps, copy) and its floor, a plain\n"
        "parse into sorted objects; best of 5 runs each, milliseconds:\n");
    std::printf("%-46s %9s %10s %9s %10s %8s\n", "text", "bytes", "parseJson", "", "floor",
                "ratio");
    report("100,000 keys (a hostile reply)", objectOfKeys(100000));
    report("7,751 keys (a hostile 64 KB request body)", body64k);
    report("4,096 keys (the most accepted)", objectOfKeys(4096));
    report("a state with a shuffle order of 10,000 items", legalState);
    return 0;
}
