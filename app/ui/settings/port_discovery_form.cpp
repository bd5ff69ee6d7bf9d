/*
 * Holds the port and discovery dialog's edits and stores them in one go. The constructor copies
 * the settings into the form's fields; saveTask() turns the three texts into values with
 * readPortDiscoveryTexts(), starts seven writes and waits for them all before it emits saved.
 * saving_ keeps a second Save out meanwhile, and a failed write is rethrown at the end for
 * runDetached() to log.
 */
#include "app/ui/settings/port_discovery_form.h"

#include <QPointer>
#include <exception>
#include <vector>

#include "app/base/detached_task.h"
#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/net/discovery/ip_range.h"
#include "app/settings/settings_notifier.h"

namespace vf {

namespace {

std::optional<qint64> integerOf(const QString& text) {
    bool ok = false;
    // The whole text must be a number: "80x" and "" give none. 64 bits let a value too large for
    // int still reach the port check.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

std::optional<PortDiscoveryValues> readPortDiscoveryTexts(const QString& portText,
                                                          const QString& multicastText,
                                                          const QString& rangeText) {
    PortDiscoveryValues values;
    values.port = clampPort(integerOf(portText.trimmed()));
    // split() yields at least one part, so first() holds even for an empty text. "g:5000:x" gives
    // group "g" and port 5000; "g:70000" gives "g" and no port.
    const QStringList parts = multicastText.trimmed().split(QLatin1Char(':'));
    values.multicastGroup = parts.first();
    if (parts.size() >= 2) {
        values.multicastPort = validPortOrNone(integerOf(parts.at(1)));
    }
    const QString range = rangeText.trimmed();
    if (!range.isEmpty()) {
        // Parsed only as a check; the trimmed text itself is stored.
        if (!parseIpRange(range)) {
            return std::nullopt;
        }
        values.scanIpRange = range;
    }
    return values;
}

QString multicastTextOf(const SettingsState& state) {
    if (!state.multicastPort) {
        return state.multicastGroup;
    }
    return state.multicastGroup + QLatin1Char(':') + QString::number(*state.multicastPort);
}

PortDiscoveryForm::PortDiscoveryForm(std::shared_ptr<SettingsNotifier> settings,
                                     std::shared_ptr<AppScreens> screens, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), screens_(std::move(screens)) {
    if (settings_) {
        const SettingsState& s = settings_->state();
        portText_ = QString::number(s.port);
        multicastText_ = multicastTextOf(s);
        rangeText_ = s.scanIpRange.value_or(QString());
        multicastScan_ = s.multicastScan;
        mdnsScan_ = s.mdnsScan;
        fullNetScan_ = s.fullNetScan;
    }
}

void PortDiscoveryForm::save() {
    runDetached(saveTask(), QStringLiteral("Saving the port settings"));
}

void PortDiscoveryForm::setSaving(bool on) {
    if (saving_ != on) {
        saving_ = on;
        emit savingChanged();
    }
}

QCoro::Task<> PortDiscoveryForm::saveTask() {
    // No await lies between this check and setSaving(true), so two saves of one form cannot
    // overlap.
    if (saving_ || !settings_) {
        co_return;
    }
    const std::optional<PortDiscoveryValues> values =
        readPortDiscoveryTexts(portText_, multicastText_, rangeText_);
    if (!values) {
        if (screens_) {
            screens_->showErrorSnackBar(currentTranslations().text("invalidIpRange"));
        }
        co_return;
    }
    setSaving(true);
    QPointer<PortDiscoveryForm> self(this);
    SettingsNotifier& s = *settings_;
    // Keeps the notifier alive for s and the running writes if the form is destroyed.
    const std::shared_ptr<SettingsNotifier> keep = settings_;
    // All seven start at once, in this order, so their records publish in
    // it; the form waits for every write.
    std::vector<QCoro::Task<>> writes;
    writes.push_back(s.setPort(values->port));
    writes.push_back(s.setMulticastGroup(values->multicastGroup));
    writes.push_back(s.setMulticastPort(values->multicastPort));
    writes.push_back(s.setMulticastScan(multicastScan_));
    writes.push_back(s.setMdnsScan(mdnsScan_));
    writes.push_back(s.setFullNetScan(fullNetScan_));
    writes.push_back(s.setScanIpRange(values->scanIpRange));
    std::exception_ptr failure;
    for (QCoro::Task<>& write : writes) {
        try {
            co_await std::move(write);
        } catch (...) {
            // Only the first failure is kept; the loop goes on so that no write is still running
            // when the form reacts.
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (!self) {
        co_return;
    }
    if (!failure && dialogShown_) {
        emit saved(values->port);
    }
    // A receiver of saved may have deleted the form, hence the second check.
    if (self) {
        setSaving(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace vf
