// The screenshot harness's gallery: the root view in a window with one piece
// open that no screen shows yet (a dialog or a snack bar), saved as a PNG.
// With --grab-window it saves an X window of the display instead (the
// harness uses it for the running application). A QML warning while the
// piece is built or shown makes it end with status 3 after the PNG.
//
//   vf_screens_gallery --piece confirm [--dark] [--accent 2E7D32]
//                      [--locale ar] [--size 820x680] --out confirm.png
//   vf_screens_gallery --grab-window <X window id> shell.png

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/i18n/locale_settings.h"
#include "app/ui/devices/devices_view_model.h"
#include "app/ui/devices/pair_request_page_model.h"
#include "app/ui/settings/about_view_model.h"
#include "app/ui/settings/network_log_view_model.h"
#include "app/ui/settings/port_discovery_form.h"
#include "app/ui/settings/settings_view_model.h"
#include "tests/screens/remote_pieces.h"
#include "tests/screens/selection_pieces.h"
#include "tests/screens/slideshow_pieces.h"
#include "tests/support/paired_store.h"
#include "tests/support/qml_warning_guard.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

const QString kMarkup = QStringLiteral("<b>Eve</b> &amp; <i>x</i>");

// The devices pieces' data: three paired devices (one with a name given
// here), two nearby devices, and a lookup that finds nobody.
struct DevicesData {
    test::PairedStore store;
    DevicesViewModel* model = nullptr;

    DevicesData(test::ShellFixture& fixture, bool withDevices) {
        if (withDevices) {
            FavoriteDevice phone = test::PairedStore::device(QStringLiteral("Pixel 8"));
            phone.deviceType = DeviceType::Android;
            FavoriteDevice mac = test::PairedStore::device(QStringLiteral("Studio"));
            mac.deviceType = DeviceType::Mac;
            mac.editedAlias = kMarkup;
            FavoriteDevice pc = test::PairedStore::device(QStringLiteral("Living room PC"));
            pc.deviceType = DeviceType::Windows;
            for (const FavoriteDevice& d : {phone, mac, pc}) {
                test::runTask(store.paired->addFavoriteDevice(d));
            }
        }
        test::runTask(store.settings->setDeviceName(QStringLiteral("Desk")));
        DevicesViewModel::Parts parts;
        parts.screens = std::shared_ptr<AppScreens>(fixture.screens.get(), [](AppScreens*) {});
        parts.paired = store.paired;
        parts.settings = store.settings;
        QmlAppScreens* screens = fixture.screens.get();
        parts.openDialog = [screens](DialogKind kind, QVariantMap properties) {
            return screens->openDialog(kind, std::move(properties));
        };
        parts.fetchPeerInfo = [](QString, int) -> QCoro::Task<std::optional<Device>> {
            co_return std::nullopt;
        };
        model = new DevicesViewModel(std::move(parts), &fixture.engine);
        model->setServerAlias(QStringLiteral("Desk"));
        if (withDevices) {
            Device tablet;
            tablet.alias = kMarkup;
            tablet.ip = QStringLiteral("192.168.0.7");
            tablet.fingerprint = QStringLiteral("tablet-fp");
            tablet.deviceType = DeviceType::Ios;
            Device laptop = tablet;
            laptop.alias = QStringLiteral("Work laptop");
            laptop.fingerprint = QStringLiteral("laptop-fp");
            laptop.deviceType = DeviceType::Linux;
            model->setNearbyDevices({tablet, laptop}, true);
        }
    }
};

std::unique_ptr<DevicesData> devicesData;

// The settings pieces' data: settings in memory with the device name
// "<b>Me</b>", a network log with a line naming the peer "<i>Bob</i>", and
// the page models over them.
struct SettingsData {
    test::PairedStore store;
    std::shared_ptr<NetworkLogNotifier> log = std::make_shared<NetworkLogNotifier>();
    SettingsViewModel* settings = nullptr;
    NetworkLogViewModel* networkLog = nullptr;

    SettingsData(test::ShellFixture& fixture, bool withLog) {
        test::runTask(store.settings->setDeviceName(QStringLiteral("<b>Me</b>")));
        test::runTask(store.settings->setPort(41287));
        QmlAppScreens* screens = fixture.screens.get();
        std::shared_ptr<AppScreens> shared(screens, [](AppScreens*) {});
        SettingsViewModel::Parts parts;
        parts.settings = store.settings;
        parts.screens = shared;
        parts.openDialog = [screens](DialogKind kind, QVariantMap properties) {
            return screens->openDialog(kind, std::move(properties));
        };
        settings = new SettingsViewModel(std::move(parts), &fixture.engine);
        if (withLog) {
            log->appendNetworkLog(
                QStringLiteral("Multicast: announcement from <i>Bob</i> (10.0.0.7)"));
            log->appendNetworkLog(QStringLiteral("Probe 10.0.0.7:41287: <i>Bob</i> answered"));
            log->appendNetworkLog(QStringLiteral(
                "Pairing request from <i>Bob</i>, a long line that wraps onto the next one to "
                "show how the text continues below its time"));
        }
        NetworkLogViewModel::Parts logParts;
        logParts.settings = store.settings;
        logParts.log = log;
        logParts.screens = shared;
        logParts.localIps = [] {
            return QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.5")};
        };
        logParts.programPath = [] { return QStringLiteral("/opt/vistafold/lumenhost"); };
        logParts.arguments = [] { return QStringList{QStringLiteral("/startup")}; };
        logParts.osText = [] {
            return QStringLiteral("Linux\nDebian GNU/Linux 12 (bookworm)\nen_US");
        };
        logParts.systemInfo = []() -> QCoro::Task<QString> {
            co_return keyValueText({{QStringLiteral("kernelType"), QStringLiteral("linux")},
                                    {QStringLiteral("productType"), QStringLiteral("debian")},
                                    {QStringLiteral("productVersion"), QStringLiteral("12")}});
        };
        logParts.displays = []() -> QCoro::Task<std::optional<QList<DisplayDescription>>> {
            co_return QList<DisplayDescription>{
                {0, QStringLiteral("HDMI-1"), {1920, 1080}, {0, 0}, {1920, 1050}, 1}};
        };
        logParts.clearSettingsStore = []() -> QCoro::Task<> { co_return; };
        networkLog = new NetworkLogViewModel(std::move(logParts), &fixture.engine);
        new AboutViewModel(AboutViewModel::Parts{QStringLiteral("1.0.2+7"), 0, {}, {}},
                           &fixture.engine);
    }
};

std::unique_ptr<SettingsData> settingsData;

// The item with the object name below `item` in the visual tree (repeated
// delegates hang there only).
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    if (!item || item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

FavoriteDevice requesterRecord() {
    FavoriteDevice eve = test::PairedStore::device(QStringLiteral("Eve"));
    eve.alias = QStringLiteral("<b>Eve</b> <i>x</i>");
    eve.ip = QStringLiteral("10.23.0.2");
    eve.deviceType = DeviceType::Windows;
    return eve;
}

bool openDevicesPiece(const QString& piece, test::ShellFixture& fixture) {
    QmlAppScreens& screens = *fixture.screens;
    QObject* context = fixture.shell;
    auto ignore = [context](auto task) {
        QCoro::connect(std::move(task), context, [](auto&&...) {});
    };
    const QUrl devicesPage(QStringLiteral("qrc:/qt/qml/Vistafold/ui/devices/DevicesPage.qml"));
    auto push = [&fixture](const QUrl& url) {
        QMetaObject::invokeMethod(fixture.root.get(), "pushPage", Q_ARG(QVariant, url),
                                  Q_ARG(QVariant, QVariantMap()));
    };
    if (piece == QStringLiteral("devices-empty")) {
        push(devicesPage);
        return true;
    }
    if (piece == QStringLiteral("devices-three") || piece == QStringLiteral("devices-drag")) {
        push(devicesPage);
        if (piece == QStringLiteral("devices-drag")) {
            QTimer::singleShot(400, context, [&fixture] {
                // The first tile dragged past the middle of the second,
                // which has moved up into its place.
                QQuickItem* tile = fixture.shown(QStringLiteral("pairedTile0"));
                QQuickItem* next = fixture.shown(QStringLiteral("pairedTile1"));
                QQuickItem* page = tile ? tile->parentItem() : nullptr;
                while (page &&
                       !QByteArray(page->metaObject()->className()).startsWith("DevicesPage")) {
                    page = page->parentItem();
                }
                if (tile && next && page) {
                    tile->setProperty("dragged", true);
                    tile->setProperty("dragOffset", next->y() - tile->y() + 20);
                    page->setProperty("dragStep", next->y() - tile->y());
                    page->setProperty("dragFrom", 0);
                    page->setProperty("dragTarget", 1);
                    page->setProperty("dragging", true);
                }
            });
        }
        return true;
    }
    if (piece == QStringLiteral("rename")) {
        ignore(screens.showTextInputDialog(QStringLiteral("Device name"), QStringLiteral("Desk"),
                                           QString(), false));
        return true;
    }
    if (piece == QStringLiteral("delete")) {
        ignore(screens.showConfirmDialog(QStringLiteral("Delete ") + kMarkup + QStringLiteral("?"),
                                         QStringLiteral("This action cannot be undone.")));
        return true;
    }
    if (piece == QStringLiteral("add-device") || piece == QStringLiteral("add-device-empty")) {
        ignore(screens.openDialog(DialogKind::AddDevice, {}));
        return true;
    }
    if (piece == QStringLiteral("address-failed")) {
        AddressLookupModel* lookup = devicesData->model->newAddressLookup();
        QJSEngine::setObjectOwnership(lookup, QJSEngine::CppOwnership);
        lookup->setParent(context);
        QVariantMap properties;
        properties.insert(QStringLiteral("lookup"), QVariant::fromValue(lookup));
        ignore(screens.openDialog(DialogKind::AddByAddress, properties));
        QTimer::singleShot(200, context, [&fixture, lookup] {
            if (QObject* field = fixture.find(QStringLiteral("addressField"))) {
                field->setProperty("text", QStringLiteral("192.168.0.250:41287"));
            }
            lookup->submit(QStringLiteral("192.168.0.250:41287"));
        });
        return true;
    }
    if (piece == QStringLiteral("pair-page") || piece == QStringLiteral("pair-page-compact") ||
        piece == QStringLiteral("pair-page-long-name") ||
        piece == QStringLiteral("pair-page-arrives")) {
        screens.setPairRequestPageFactory([context](const FavoriteDevice& pending) {
            PairRequestPageModel::Parts parts;
            parts.answer = [](bool) { return true; };
            return new PairRequestPageModel(std::move(parts), pending, context);
        });
        FavoriteDevice requester = requesterRecord();
        if (piece == QStringLiteral("pair-page-long-name")) {
            // A hostile requester's 30,000-character name, words and one
            // unbroken run.
            requester.alias =
                QStringLiteral("Eve's tablet ").repeated(1500) + QString(10500, QLatin1Char('W'));
        }
        if (piece == QStringLiteral("pair-page-arrives")) {
            // The request comes while the devices page shows; with
            // VF_GALLERY_FRAMES=<folder> the window's next six frames from
            // then on are saved there (frame-N.png), as the scene stood
            // when each was drawn.
            push(devicesPage);
            QTimer::singleShot(800, context, [&fixture, &screens, requester] {
                screens.openPairRequestPage(requester);
                const QString folder = qEnvironmentVariable("VF_GALLERY_FRAMES");
                if (folder.isEmpty()) {
                    return;
                }
                auto count = std::make_shared<int>(0);
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = QObject::connect(
                    &fixture.window, &QQuickWindow::frameSwapped, fixture.shell,
                    [&fixture, folder, count, connection] {
                        if (*count >= 6) {
                            QObject::disconnect(*connection);
                            return;
                        }
                        const int n = (*count)++;
                        QTimer::singleShot(0, fixture.shell, [&fixture, folder, n] {
                            fixture.window.grabWindow().save(
                                folder + QStringLiteral("/frame-%1.png").arg(n));
                        });
                    });
            });
            return true;
        }
        screens.openPairRequestPage(requester);
        return true;
    }
    if (piece == QStringLiteral("edit-device") || piece == QStringLiteral("edit-device-editing")) {
        FavoriteDevice device = requesterRecord();
        device.editedAlias = QStringLiteral("Living room");
        device.allowControlShow = false;
        QVariantMap properties;
        properties.insert(QStringLiteral("device"), QVariant::fromValue(device));
        ignore(screens.openDialog(DialogKind::EditDevice, properties));
        if (piece == QStringLiteral("edit-device-editing")) {
            QTimer::singleShot(200, context, [&fixture] {
                if (QObject* form = fixture.find(QStringLiteral("editForm"))) {
                    QMetaObject::invokeMethod(form, "startNameEdit");
                }
            });
        }
        return true;
    }
    return false;
}

bool openSettingsPiece(const QString& piece, test::ShellFixture& fixture) {
    QmlAppScreens& screens = *fixture.screens;
    QObject* context = fixture.shell;
    auto ignore = [context](auto task) {
        QCoro::connect(std::move(task), context, [](auto&&...) {});
    };
    auto push = [&fixture](const QString& file) {
        QMetaObject::invokeMethod(
            fixture.root.get(), "pushPage",
            Q_ARG(QVariant, QUrl(QStringLiteral("qrc:/qt/qml/Vistafold/ui/settings/") + file)),
            Q_ARG(QVariant, QVariantMap()));
    };
    SettingsViewModel* settings = settingsData->settings;
    if (piece == QStringLiteral("settings-port") ||
        piece == QStringLiteral("settings-port-invalid")) {
        if (piece == QStringLiteral("settings-port-invalid")) {
            // What a user typed: the end before the start.
            test::runTask(
                settingsData->store.settings->setScanIpRange(QStringLiteral("192.168.0.99-1")));
        }
        settings->openPortDiscovery();
        if (piece == QStringLiteral("settings-port-invalid")) {
            QTimer::singleShot(300, context, [&fixture] {
                if (QObject* ok = fixture.find(QStringLiteral("okButton"))) {
                    QMetaObject::invokeMethod(ok, "clicked");
                }
            });
        }
        return true;
    }
    if (piece == QStringLiteral("settings-language")) {
        settings->openLanguage();
        return true;
    }
    if (piece == QStringLiteral("settings-accent") ||
        piece == QStringLiteral("settings-accent-custom")) {
        settings->openAccentColor();
        if (piece == QStringLiteral("settings-accent-custom")) {
            QTimer::singleShot(200, context, [&fixture] {
                if (QObject* pages = fixture.find(QStringLiteral("accentPages"))) {
                    pages->setProperty("currentIndex", 1);
                }
            });
        }
        return true;
    }
    if (piece == QStringLiteral("settings-quick-options")) {
        ignore(screens.openDialog(DialogKind::QuickOptions, {}));
        return true;
    }
    if (piece == QStringLiteral("settings-log") || piece == QStringLiteral("settings-log-empty") ||
        piece == QStringLiteral("settings-info")) {
        push(QStringLiteral("NetworkLogPage.qml"));
        if (piece == QStringLiteral("settings-info")) {
            QTimer::singleShot(300, context, [&fixture] {
                if (QObject* tabs = fixture.find(QStringLiteral("logTabs"))) {
                    tabs->setProperty("currentIndex", 1);
                }
            });
        }
        return true;
    }
    if (piece == QStringLiteral("settings-reset")) {
        push(QStringLiteral("NetworkLogPage.qml"));
        QTimer::singleShot(200, context, [] { settingsData->networkLog->confirmResetSettings(); });
        return true;
    }
    if (piece == QStringLiteral("settings-licenses")) {
        push(QStringLiteral("LicensesPage.qml"));
        return true;
    }
    return false;
}

// Opens the piece; false for an unknown name.
bool openPiece(const QString& piece, test::ShellFixture& fixture) {
    if (piece.startsWith(QStringLiteral("settings-"))) {
        return openSettingsPiece(piece, fixture);
    }
    if (test::isRemotePiece(piece)) {
        return test::openRemotePiece(piece, fixture);
    }
    if (piece.startsWith(QStringLiteral("devices")) || piece.startsWith(QStringLiteral("add-")) ||
        piece.startsWith(QStringLiteral("address")) || piece.startsWith(QStringLiteral("pair-")) ||
        piece.startsWith(QStringLiteral("edit-")) || piece == QStringLiteral("rename") ||
        piece == QStringLiteral("delete")) {
        return openDevicesPiece(piece, fixture);
    }
    if (piece.startsWith(QStringLiteral("show-"))) {
        return test::openSlideshowPiece(piece, fixture);
    }
    QmlAppScreens& screens = *fixture.screens;
    QObject* context = fixture.shell;
    auto ignore = [context](auto task) {
        QCoro::connect(std::move(task), context, [](auto&&...) {});
    };
    if (piece == QStringLiteral("shell")) {
        return true;
    }
    if (piece == QStringLiteral("message") || piece == QStringLiteral("message-destructive")) {
        ignore(screens.showMessageDialog(kMarkup, kMarkup, QStringLiteral("OK"),
                                         piece == QStringLiteral("message-destructive")));
        return true;
    }
    if (piece == QStringLiteral("confirm")) {
        ignore(screens.showConfirmDialog(kMarkup, kMarkup));
        return true;
    }
    if (piece == QStringLiteral("text-input")) {
        ignore(screens.showTextInputDialog(kMarkup, QStringLiteral("Living room"),
                                           QStringLiteral("Name"), false));
        return true;
    }
    if (piece == QStringLiteral("error-bar")) {
        screens.showErrorSnackBar(kMarkup);
        return true;
    }
    if (piece == QStringLiteral("info-bar")) {
        screens.showInfoSnackBar(kMarkup);
        return true;
    }
    if (piece == QStringLiteral("components")) {
        // The layout pieces no screen shows yet, over the first page.
        auto* component = new QQmlComponent(&fixture.engine, fixture.root.get());
        component->setData(R"(
            import QtQuick
            import Vistafold
            Item {
                anchors.fill: parent
                CloseIconButton { x: 16; y: 96 }
                CloseIconButton { x: 72; y: 96; enabled: false }
                AppFloatingButton { x: 140; y: 92; iconName: "add"; label: "Add" }
                AppButton { x: 16; y: 170; text: "Filled" }
                AppTextButton { x: 140; y: 170; text: "Text" }
                AppButton { x: 260; y: 170; text: "Disabled"; enabled: false }
                BottomActionBar { text: "Start" }
            })",
                           QUrl());
        auto* item = qobject_cast<QQuickItem*>(component->create(qmlContext(fixture.root.get())));
        if (!item) {
            qWarning("%s", qPrintable(component->errorString()));
            return false;
        }
        item->setParent(fixture.root.get());
        item->setParentItem(fixture.root.get());
        return true;
    }
    if (piece == QStringLiteral("info-bar-action")) {
        screens.showInfoSnackBar(kMarkup, SnackBarAction{QStringLiteral("Undo"), [] {}});
        return true;
    }
    return false;
}

// Whether a popup (a menu, a dialog, a sheet) below `object` is visible
// and still in its enter or exit transition.
bool popupInTransition(const QObject* object) {
    for (const QObject* child : object->children()) {
        if (child->inherits("QQuickPopup") && child->property("visible").toBool() &&
            !child->property("opened").toBool()) {
            return true;
        }
        if (popupInTransition(child)) {
            return true;
        }
    }
    return false;
}

// How long a shot waits at most for a popup's transition to end.
constexpr int kPopupWaitMs = 5000;

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QUICK_CONTROLS_MATERIAL_VARIANT")) {
        qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
    }
    QGuiApplication app(argc, argv);
    logging::setListener(&logging::printLogRecord);
    test::QmlWarningGuard qmlWarnings;
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QCommandLineParser parser;
    const QCommandLineOption pieceOption(QStringLiteral("piece"), QStringLiteral("what to open"),
                                         QStringLiteral("name"), QStringLiteral("shell"));
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("dark theme"));
    const QCommandLineOption accentOption(QStringLiteral("accent"), QStringLiteral("accent RRGGBB"),
                                          QStringLiteral("hex"));
    const QCommandLineOption localeOption(QStringLiteral("locale"), QStringLiteral("language tag"),
                                          QStringLiteral("tag"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("window size instead of the piece's"),
                                        QStringLiteral("WxH"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("PNG to write"),
                                       QStringLiteral("file"));
    const QCommandLineOption grabOption(QStringLiteral("grab-window"),
                                        QStringLiteral("save this X window (then the PNG path)"),
                                        QStringLiteral("id"));
    parser.addOptions(
        {pieceOption, darkOption, accentOption, localeOption, sizeOption, outOption, grabOption});
    parser.addHelpOption();
    parser.process(app);

    if (parser.isSet(grabOption)) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const WId window = parser.value(grabOption).toULongLong();
        const QStringList rest = parser.positionalArguments();
        return screen && !rest.isEmpty() && screen->grabWindow(window).save(rest.first()) ? 0 : 1;
    }

    ThemeInputs inputs;
    inputs.mode = parser.isSet(darkOption) ? ThemeMode::dark : ThemeMode::light;
    if (parser.isSet(accentOption)) {
        inputs.accent = QColor(QStringLiteral("#") + parser.value(accentOption)).rgba();
    }
    if (parser.isSet(localeOption)) {
        const AppLocale locale =
            test::runTask(localeSettings().setLocaleRaw(parser.value(localeOption)));
        inputs.rightToLeft = toPlatformLocale(locale).textDirection() == Qt::RightToLeft;
    }
    const QString piece = parser.value(pieceOption);
    // The compact pairing page: a window whose height less 56 is below 550.
    QSize size = piece == QStringLiteral("pair-page-compact") ? QSize(900, 560) : QSize(900, 640);
    // The remote control exactly 500 wide is narrow.
    if (piece == QStringLiteral("remote-ready-narrow")) {
        size = QSize(500, 820);
    } else if (test::isRemotePiece(piece)) {
        size = QSize(900, 760);
    }
    if (parser.isSet(sizeOption)) {
        const QStringList sides = parser.value(sizeOption).split(QLatin1Char('x'));
        if (sides.size() == 2) {
            size = QSize(sides.at(0).toInt(), sides.at(1).toInt());
        }
    }
    // Made before the fixture so that it goes after it: the root view's
    // items read the pieces' thumbnail cache while they are deleted.
    std::unique_ptr<test::SelectionPieces> selection;
    test::ShellFixture fixture(inputs, size);
    if (test::isRemotePiece(piece)) {
        test::prepareRemotePiece(piece, fixture);
    }
    devicesData =
        std::make_unique<DevicesData>(fixture, piece != QStringLiteral("devices-empty") &&
                                                   piece != QStringLiteral("add-device-empty"));
    settingsData =
        std::make_unique<SettingsData>(fixture, piece != QStringLiteral("settings-log-empty"));
    if (test::SelectionPieces::handles(piece)) {
        selection = std::make_unique<test::SelectionPieces>(fixture, piece);
    }
    if (!fixture.load() ||
        (selection ? !selection->open(piece, fixture) : !openPiece(piece, fixture))) {
        return 2;
    }
    const QString out = parser.value(outOption);
    // Let the dialogs' opening transitions end (and a show's pictures come).
    int settleMs =
        piece.startsWith(QStringLiteral("show-")) || test::isRemotePiece(piece) ? 1600 : 900;
    // A full-screen show: the window manager's time, and the show's end.
    if (piece.startsWith(QStringLiteral("show-fullscreen"))) {
        settleMs = 4000;
    }
    // A request that comes later, and its page's first frames.
    if (piece == QStringLiteral("pair-page-arrives")) {
        settleMs = 2000;
    }
    // Then, on a slow machine, until no menu, dialog or sheet is still on
    // its way in: the shot shows what it names, not a popup half drawn.
    QTimer shoot;
    shoot.setInterval(50);
    int waitedMs = 0;
    QObject::connect(&shoot, &QTimer::timeout, &app, [&] {
        waitedMs += shoot.interval();
        if (popupInTransition(&fixture.window) && waitedMs < kPopupWaitMs) {
            return;
        }
        shoot.stop();
        const bool saved = fixture.window.grabWindow().save(out);
        app.exit(saved ? 0 : 1);
    });
    QTimer::singleShot(settleMs, &shoot, qOverload<>(&QTimer::start));
    const int status = app.exec();
    devicesData.reset();
    settingsData.reset();
    if (status == 0 && !qmlWarnings.warnings().isEmpty()) {
        fprintf(stderr, "%lld QML warning(s) in %s\n",
                static_cast<long long>(qmlWarnings.warnings().size()), qPrintable(piece));
        return 3;
    }
    return status;
}
