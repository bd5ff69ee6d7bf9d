/*
 * Supplies the network page with log lines and device facts, and turns both into clipboard text.
 * Free functions do the formatting, and networkInfoRows() fixes the order and label keys for the
 * page and for Copy alike. currentInfo() gathers the facts from the settings, the callbacks and
 * two cached answers, which refreshInfo() fetches when the page opens. Coroutines copy the parts
 * they need and check a QPointer after waiting, because the view model may be gone by then.
 */
#include "app/ui/settings/network_log_view_model.h"

#include <QPointer>
#include <QVariantMap>

#include "app/base/detached_task.h"
#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/components/engine_singleton.h"

namespace vf {

namespace {

const QString kNone = QStringLiteral("-");

QString sizeText(QSize size) {
    return QStringLiteral("Size(%1, %2)").arg(size.width()).arg(size.height());
}

}  // namespace

// An empty list gives "{}"; the separator stands only between pairs.
QString keyValueText(const QList<std::pair<QString, QString>>& fields) {
    QStringList parts;
    for (const auto& [name, value] : fields) {
        parts << name + QStringLiteral(": ") + value;
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString displayText(const DisplayDescription& d) {
    return keyValueText({
        {QStringLiteral("id"), QString::number(d.id)},
        {QStringLiteral("name"), d.name},
        {QStringLiteral("size"), sizeText(d.size)},
        {QStringLiteral("visiblePosition"),
         QStringLiteral("Offset(%1, %2)").arg(d.visiblePosition.x()).arg(d.visiblePosition.y())},
        {QStringLiteral("visibleSize"), sizeText(d.visibleSize)},
        {QStringLiteral("scaleFactor"), QString::number(d.scaleFactor)},
    });
}

QString logLinePrefix(const LogEntry& entry) {
    return QLatin1Char('[') + logTimeFormat(entry.timestamp) + QStringLiteral("] ");
}

QString formatLogLine(const LogEntry& entry) {
    return logLinePrefix(entry) + entry.log;
}

QString networkLogText(const NetworkLog& log) {
    QStringList lines;
    for (const LogEntry& entry : log) {
        lines << formatLogLine(entry);
    }
    return lines.join(QLatin1Char('\n'));
}

// Cuts by position, so it relies on settingsStateToString() keeping that frame: "SettingsState(a:
// 1)" has 19 characters, mid(14, 4) yields "a: 1" and the result is "{a: 1}".
QString settingsSummaryText(const SettingsState& state) {
    const QString text = settingsStateToString(state);
    // "SettingsState(" is 14 characters; the last one is ")".
    return QLatin1Char('{') + text.mid(14, text.size() - 15) + QLatin1Char('}');
}

// The first of each pair is a catalog key, not the label itself; infoRows() and networkInfoText()
// translate it. Missing addresses and a missing device record read "-", while the other empty
// values stay empty.
QList<std::pair<QString, QString>> networkInfoRows(const NetworkInfo& info) {
    return {
        {QStringLiteral("deviceName"), info.deviceName},
        {QStringLiteral("ipLabel"),
         info.localIps.isEmpty() ? kNone : info.localIps.join(QLatin1Char('\n'))},
        {QStringLiteral("portLabel"), QString::number(info.port)},
        {QStringLiteral("os"), info.osText},
        {QStringLiteral("commandLine"), info.commandLine},
        {QStringLiteral("systemInfo"), info.systemInfo.value_or(kNone)},
        {QStringLiteral("displays"), info.displays},
        {QStringLiteral("settings"), info.settings},
    };
}

QString networkInfoText(const NetworkInfo& info) {
    const TextCatalog& t = currentTranslations();
    QStringList blocks;
    for (const auto& [key, value] : networkInfoRows(info)) {
        blocks << t.text(key) + QLatin1Char('\n') + value;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QString commandLineText(const QString& program, const QStringList& arguments) {
    if (arguments.isEmpty()) {
        return program;
    }
    return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

NetworkLogViewModel::NetworkLogViewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    if (parts_.log) {
        // A new line changes the lines only: the information rows (which
        // read the interfaces' addresses) are not read again for it.
        connect(parts_.log.get(), &NetworkLogNotifier::changed, this, [this] {
            changes_.notify({"lines", "logEmpty"});
        });
    }
    // The info rows show the device name, port and settings summary, so a settings change calls
    // for a full refresh.
    if (parts_.settings) {
        connect(parts_.settings.get(), &SettingsNotifier::changed, this,
                &NetworkLogViewModel::refresh);
    }
    changes_.track();
}

NetworkLogViewModel* NetworkLogViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<NetworkLogViewModel>(engine);
}

// Prefix and text stay apart for the view; joined, they are the line that formatLogLine() gives to
// Copy. Without a log the list is empty.
QVariantList NetworkLogViewModel::lines() const {
    QVariantList result;
    if (!parts_.log) {
        return result;
    }
    for (const LogEntry& entry : parts_.log->state()) {
        QVariantMap line;
        line.insert(QStringLiteral("prefix"), logLinePrefix(entry));
        line.insert(QStringLiteral("text"), entry.log);
        result << line;
    }
    return result;
}

bool NetworkLogViewModel::logEmpty() const {
    return !parts_.log || parts_.log->state().isEmpty();
}

// A part that is not set leaves its field at the default, such as port 0 or an empty text. Only
// systemInfo_ and displays_ come from the last refreshInfo(); the rest is read on each call.
NetworkInfo NetworkLogViewModel::currentInfo() const {
    NetworkInfo info;
    if (parts_.settings) {
        const SettingsState& s = parts_.settings->state();
        info.deviceName = s.deviceName;
        info.port = s.port;
        info.settings = settingsSummaryText(s);
    }
    if (parts_.localIps) {
        info.localIps = parts_.localIps();
    }
    if (parts_.osText) {
        info.osText = parts_.osText();
    }
    info.commandLine = commandLineText(parts_.programPath ? parts_.programPath() : QString(),
                                       parts_.arguments ? parts_.arguments() : QStringList());
    info.systemInfo = systemInfo_;
    // Cached displays win; the media text is used while there are none, for instance where the
    // displays callback answered with none.
    if (displays_) {
        info.displays = *displays_;
    } else if (parts_.mediaText) {
        info.displays = parts_.mediaText().value_or(QString());
    }
    return info;
}

QVariantList NetworkLogViewModel::infoRows() const {
    QVariantList result;
    const TextCatalog& t = currentTranslations();
    for (const auto& [key, value] : networkInfoRows(currentInfo())) {
        QVariantMap row;
        row.insert(QStringLiteral("label"), t.text(key));
        row.insert(QStringLiteral("value"), value);
        result << row;
    }
    return result;
}

// Closing starts nothing and does not cancel a read under way: refreshInfo() looks at self, not at
// pageShown_, and still stores its answer.
void NetworkLogViewModel::setPageShown(bool shown) {
    pageShown_ = shown;
    if (shown) {
        runDetached(refreshInfo(), QStringLiteral("Reading the device information"));
    }
}

namespace {

QString displayLines(const QList<DisplayDescription>& displays) {
    QStringList lines;
    for (const DisplayDescription& d : displays) {
        lines << displayText(d);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// The two answers are awaited in turn and announced one by one, so the device record shows before
// the displays arrive. If systemInfo throws, the displays are not asked for and runDetached() logs
// the failure.
QCoro::Task<> NetworkLogViewModel::refreshInfo() {
    QPointer<NetworkLogViewModel> self(this);
    const Parts parts = parts_;
    if (parts.systemInfo) {
        const QString info = co_await parts.systemInfo();
        if (!self) {
            co_return;
        }
        systemInfo_ = info;
        changes_.notify();
    }
    if (parts.displays) {
        const std::optional<QList<DisplayDescription>> displays = co_await parts.displays();
        if (!self) {
            co_return;
        }
        // None clears the cache, which sends currentInfo() back to the media text.
        displays_ = displays ? std::optional<QString>(displayLines(*displays)) : std::nullopt;
        changes_.notify();
    }
}

// The text reaches the clipboard even after the page has closed; only the notice depends on
// pageShown_.
void NetworkLogViewModel::copied(const QString& text) {
    if (!parts_.copyToClipboard) {
        return;
    }
    parts_.copyToClipboard(text);
    if (pageShown_ && parts_.screens) {
        parts_.screens->showInfoSnackBar(currentTranslations().text("copiedToClipboard"));
    }
}

void NetworkLogViewModel::copyNetworkLog() {
    if (parts_.log) {
        copied(networkLogText(parts_.log->state()));
    }
}

void NetworkLogViewModel::clearNetworkLog() {
    if (parts_.log) {
        parts_.log->clearNetworkLog();
    }
}

void NetworkLogViewModel::copyNetworkInfo() {
    runDetached(copyNetworkInfoTask(), QStringLiteral("Copying the network information"));
}

// Asks for the device record and the displays afresh instead of using the cache, so what is copied
// can be newer than the rows on the page.
QCoro::Task<> NetworkLogViewModel::copyNetworkInfoTask() {
    QPointer<NetworkLogViewModel> self(this);
    const Parts parts = parts_;
    std::optional<QString> systemInfo;
    std::optional<QList<DisplayDescription>> displays;
    try {
        if (parts.systemInfo) {
            systemInfo = co_await parts.systemInfo();
        }
        if (parts.displays) {
            displays = co_await parts.displays();
        }
    } catch (const std::exception& e) {
        // Nothing is copied without the facts.
        loggers::screens().warning(QStringLiteral("Reading the device information failed"),
                                   QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Built after the waits, so the settings, addresses and command line are current; the next
    // lines replace the cached record and displays with the fresh answers.
    NetworkInfo info = currentInfo();
    info.systemInfo = systemInfo.value_or(kNone);
    // An empty list counts like none here. The media text is taken only while the page is shown;
    // otherwise the row stays empty.
    if (displays && !displays->isEmpty()) {
        info.displays = displayLines(*displays);
    } else {
        info.displays =
            pageShown_ && parts.mediaText ? parts.mediaText().value_or(QString()) : QString();
    }
    copied(networkInfoText(info));
}

void NetworkLogViewModel::confirmResetSettings() {
    runDetached(confirmResetSettingsTask(), QStringLiteral("Resetting the settings"));
}

// Needs both the dialog and the store callback, so nothing is cleared without a question asked.
QCoro::Task<> NetworkLogViewModel::confirmResetSettingsTask() {
    if (!parts_.screens || !parts_.clearSettingsStore) {
        co_return;
    }
    QPointer<NetworkLogViewModel> self(this);
    const auto clear = parts_.clearSettingsStore;
    const TextCatalog& t = currentTranslations();
    const std::optional<bool> yes = co_await parts_.screens->showConfirmDialog(
        t.text("resetSettingsQuestion"), t.text("resetSettingsWarning"));
    // A dismissed dialog gives none and counts as no. A page closed while the question stood
    // cancels the reset even after a yes.
    if (!yes.value_or(false) || !self || !pageShown_) {
        co_return;
    }
    co_await clear();
}

}  // namespace vf
