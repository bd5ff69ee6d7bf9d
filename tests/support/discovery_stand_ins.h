#pragma once

#include "app/net/discovery/discovery_seams.h"

namespace vf {

// Seams that do nothing, for test programs that run only a part of
// discovery: the registry stays empty and discoverable, no probe answers,
// no show runs, nothing is paired and DNS-SD does nothing.
class StandInRegistry : public NearbyRegistry {
  public:
    bool discoverable() const override { return true; }
    bool scanningNow() const override { return scanningNow_; }
    void setScanningNow(bool scanning) override { scanningNow_ = scanning; }
    QList<Device> devices() const override { return {}; }
    bool containsAddress(const QString&) const override { return false; }
    bool isRunningIp(const QString& localIp) const override {
        return runningIps_.contains(localIp);
    }
    void addRunningIp(const QString& localIp) override { runningIps_.insert(localIp); }
    void removeRunningIp(const QString& localIp) override { runningIps_.remove(localIp); }
    void upsertDevice(const Device&) override {}
    bool removeDevice(const QString&, const std::optional<QString>&) override { return false; }
    void recordUdpSighting(const QString&) override {}
    void pruneStaleDevices() override {}
    std::optional<DevicePresence> presence(const QString&) const override { return std::nullopt; }
    void markChecked(const QString&, const DateTime&) override {}
    int addFailedCheck(const QString&) override { return 1; }
    std::optional<DateTime> lastSeenOf(const Device&, const DateTime&) const override {
        return std::nullopt;
    }
    QSet<QString> recheckQueue() const override { return {}; }

  private:
    bool scanningNow_ = false;
    QSet<QString> runningIps_;
};

class StandInProber : public PeerProber {
  public:
    QCoro::Task<std::optional<Device>> fetchPeerInfo(bool, QString, int,
                                                     std::optional<QString>) override;
    QCoro::Task<std::optional<Device>> probeDevice(QString, int, std::optional<QString>) override;
    QCoro::Task<std::optional<Device>> helloCandidate(QString, int,
                                                      std::optional<QString>) override;
    QCoro::Task<std::optional<int>> ownInfoStatus(int) override;
};

class StandInServerStatus : public ServerStatus {
  public:
    std::optional<int> runningServerPort() const override { return std::nullopt; }
};

class StandInShowPeers : public ShowPeers {
  public:
    QSet<QString> sessionPeerFingerprints() const override { return {}; }
};

class StandInPairedDevices : public PairedDevicesSource {
  public:
    QList<PairedEndpoint> pairedDevices() const override { return {}; }
};

class StandInMdns : public MdnsControl {
  public:
    QCoro::Task<> startMdnsAdvertising(int) override;
    QCoro::Task<> stopMdnsAdvertising() override;
    QCoro::Task<> startMdnsBrowse() override;
    QCoro::Task<> stopMdnsBrowse() override;
};

}  // namespace vf
