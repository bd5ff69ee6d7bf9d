#include "tests/support/discovery_stand_ins.h"

namespace vf {

QCoro::Task<std::optional<Device>> StandInProber::fetchPeerInfo(bool, QString, int,
                                                                std::optional<QString>) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<Device>> StandInProber::probeDevice(QString, int,
                                                              std::optional<QString>) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<Device>> StandInProber::helloCandidate(QString, int,
                                                                 std::optional<QString>) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<int>> StandInProber::ownInfoStatus(int) {
    co_return std::nullopt;
}

QCoro::Task<> StandInMdns::startMdnsAdvertising(int) {
    co_return;
}
QCoro::Task<> StandInMdns::stopMdnsAdvertising() {
    co_return;
}
QCoro::Task<> StandInMdns::startMdnsBrowse() {
    co_return;
}
QCoro::Task<> StandInMdns::stopMdnsBrowse() {
    co_return;
}

}  // namespace vf
