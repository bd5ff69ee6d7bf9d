// Prints how long the gallery library takes with a large library: 10,000
// selected photos and 100 recent shows of 1,000 photos each. Numbers only.
// The floors, measured in the same run: the JSON library alone writing the
// same document out of its own value (encode) and parsing it into its
// value (decode), each with the ratio of the library's step to it.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "app/library/gallery_library_notifier.h"
#include "app/library/library_codec.h"
#include "app/library/library_file.h"
#include "app/library/recent_shows.h"
#include "app/settings/key_value_store.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "bench/bench_photos.h"

using namespace vf;
using vf::bench::photo;

namespace {

constexpr int kSelected = 10'000;
constexpr int kAlbums = 100;
constexpr int kAlbumItems = 1'000;

class MemoryStore final : public KeyValueStore {
  public:
    std::optional<StoreValue> value(const QString& key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<StoreValue>(it->second);
    }
    bool contains(const QString& key) const override { return values_.count(key) != 0; }
    QStringList keys() const override {
        QStringList k;
        for (const auto& [key, v] : values_) {
            k << key;
        }
        return k;
    }
    QCoro::Task<> setValue(const QString& key, StoreValue v) override {
        values_[key] = std::move(v);
        co_return;
    }
    QCoro::Task<> remove(const QString& key) override {
        values_.erase(key);
        co_return;
    }
    QCoro::Task<> clear() override {
        values_.clear();
        co_return;
    }

  private:
    std::map<QString, StoreValue> values_;
};

// Runs the task to its end on a nested loop.
void run(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await task;
        done = true;
        loop.quit();
    };
    auto running = waiter();
    if (!done) {
        loop.exec();
    }
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    QList<GalleryItem> selection;
    for (int i = 0; i < kSelected; ++i) {
        selection << photo(i / 500, i);
    }
    QList<RecentAlbum> history;
    for (int a = 0; a < kAlbums; ++a) {
        RecentAlbum album;
        album.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(a, 12, 10, QLatin1Char('0'));
        for (int i = 0; i < kAlbumItems; ++i) {
            album.orderedItems << photo(1000 + a, i);
        }
        album.selectionHash = selectionHash(album.orderedItems);
        album.generatedTitle = QStringLiteral("trip-%1").arg(1000 + a);
        album.createdAt = DateTime{1'700'000'000'000'000 + qint64(a) * 60'000'000, false};
        album.targets = {RecentAlbumTarget{QStringLiteral("ab").repeated(20), QStringLiteral("TV"),
                                           DeviceType::Android, album.createdAt, 1}};
        history << album;
    }
    sortRecentAlbums(history);
    const DateTime modifiedAt = DateTime::nowLocal();

    QElapsedTimer t;
    t.start();
    const QByteArray document = encodeGalleryLibrary(selection, modifiedAt, history);
    const double encodeMs = ms(t);

    const LibraryPaths paths = libraryPathsIn(dir.path());
    const auto disk = diskLibraryFileSystem();
    t.restart();
    disk->writeAndFlush(paths.tmp(), document);
    replaceLibraryFile(*disk, paths);
    const double writeMs = ms(t);

    t.restart();
    const DecodedLibrary decoded = decodeGalleryLibrary(disk->readAll(paths.file));
    const double decodeMs = ms(t);
    if (decoded.history.size() != kAlbums) {
        std::fprintf(stderr, "decoded %lld albums\n",
                     static_cast<long long>(decoded.history.size()));
        return 1;
    }

    auto store = std::make_unique<MemoryStore>();
    run(store->setValue(keys::recentMaxEntries, qint64(100)));
    PersistenceService persistence(std::move(store),
                                   LocaleHooks{[](QString) -> QCoro::Task<> { co_return; },
                                               []() -> QCoro::Task<> { co_return; },
                                               [](AppLocale) -> QCoro::Task<> { co_return; }});
    SettingsNotifier settings(persistence);
    GalleryLibraryEnvironment env;
    env.supportFolder = [&] { return dir.path(); };

    // The floors: the document as the JSON library's own value, written out
    // and read back by the library alone.
    const nlohmann::ordered_json value =
        nlohmann::ordered_json::parse(document.constBegin(), document.constEnd());
    t.restart();
    const std::string dumped =
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const double encodeFloorMs = ms(t);
    t.restart();
    const nlohmann::json parsed = nlohmann::json::parse(dumped);
    const double decodeFloorMs = ms(t);
    if (dumped.size() != std::size_t(document.size()) || !parsed.is_object()) {
        std::fprintf(stderr, "the floor's document differs\n");
        return 1;
    }

    t.restart();
    GalleryLibraryNotifier library(settings, env);
    const double createMs = ms(t);
    run(library.whenLoaded());
    const double loadMs = ms(t);

    // The longest gap between ticks of a 1 ms timer while a save runs.
    double longestStallMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, ms(sinceTick));
        sinceTick.restart();
    });
    ticker.start(1);
    sinceTick.start();
    t.restart();
    run(library.requestGalleryLibrarySave());
    const double saveMs = ms(t);
    longestStallMs = std::max(longestStallMs, ms(sinceTick));
    const double saveStallMs = longestStallMs;

    QList<GalleryItem> shown;
    for (int i = 0; i < kAlbumItems; ++i) {
        shown << photo(2000, i);
    }
    longestStallMs = 0;
    sinceTick.restart();
    t.restart();
    QCoro::Task<> recording = library.recordShowInRecent(
        shown, QStringLiteral("TV"), DeviceType::Android, QStringLiteral("cd").repeated(20));
    const double recordPublishMs = ms(t);
    run(std::move(recording));
    const double recordSavedMs = ms(t);
    ticker.stop();

    std::printf("gallery library: %d selected photos, %d albums of %d photos, %.1f MB\n", kSelected,
                kAlbums, kAlbumItems, double(document.size()) / 1e6);
    std::printf("encode_ms %.1f\n", encodeMs);
    std::printf("encode_floor_ms %.1f (the JSON library writing its value) ratio %.2f\n",
                encodeFloorMs, encodeMs / encodeFloorMs);
    std::printf("write_ms %.1f\n", writeMs);
    std::printf("decode_ms %.1f\n", decodeMs);
    std::printf("decode_floor_ms %.1f (the JSON library parsing the file) ratio %.2f\n",
                decodeFloorMs, decodeMs / decodeFloorMs);
    std::printf("notifier_create_ms %.2f\n", createMs);
    std::printf("load_ms %.1f\n", loadMs);
    std::printf("save_ms %.1f\n", saveMs);
    std::printf("save_longest_stall_ms %.1f\n", saveStallMs);
    std::printf("record_show_published_ms %.1f\n", recordPublishMs);
    std::printf("record_show_saved_ms %.1f\n", recordSavedMs);
    std::printf("record_show_longest_stall_ms %.1f\n", longestStallMs);
    return 0;
}
