#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

namespace vf {

// Loads the thumbnails of items about to be shown, one after another. Each
// change of the inputs gives a signature "size:key|key…"; an unchanged one
// starts nothing. A changed one starts a run after the current frame when
// it is still the latest: the run raises the one process-wide generation,
// takes at most the first 32 keys and awaits each load in turn (failures
// ignored), stopping before the next key as soon as the generation moved,
// so only the run started last in the whole application keeps loading.
// Destroying the prefetch (its view left the screen) raises the generation
// too, which stops the run in progress whoever started it.
class ThumbnailPrefetch {
  public:
    static constexpr int kMaxItems = 32;

    struct Parts {
        std::function<QCoro::Task<>(QString key, int size)> load;
        std::function<qint64()> generation;
        std::function<qint64()> raiseGeneration;
        // Runs the function after the current frame (or soon, off screen).
        std::function<void(std::function<void()>)> afterFrame;
    };

    explicit ThumbnailPrefetch(Parts parts);
    ~ThumbnailPrefetch();
    ThumbnailPrefetch(const ThumbnailPrefetch&) = delete;
    ThumbnailPrefetch& operator=(const ThumbnailPrefetch&) = delete;

    static QString signature(int size, const QStringList& keys);

    void update(int size, const QStringList& keys);
    std::optional<QString> lastSignature() const { return signature_; }

  private:
    std::shared_ptr<Parts> parts_;
    std::optional<QString> signature_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vf
