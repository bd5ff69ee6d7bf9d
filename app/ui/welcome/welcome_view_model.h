#pragma once

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app/ui/components/property_changes.h"

namespace vf {

// What the welcome gate and its language menu decide:
// whether the welcome covers the home page, storing its completion, and the
// language entries' selection. Start-up makes one per engine, as a child of
// the engine.
class WelcomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showWelcome READ showWelcome NOTIFY showWelcomeChanged)
    Q_PROPERTY(int selectedLocale READ selectedLocale NOTIFY localeChanged)
    Q_PROPERTY(int hintLocale READ hintLocale NOTIFY localeChanged)
  public:
    struct Parts {
        // The stored `welcome_completed` when the gate starts.
        bool completed = false;
        // Stores `welcome_completed` = true; throws on failure.
        std::function<QCoro::Task<>()> storeCompleted;
        // The `locale` setting (an AppLocale index), none for the system's.
        std::function<std::optional<int>()> localeSetting;
        // The language in effect (an AppLocale index).
        std::function<int()> currentLocale;
        // Stores and applies a language, then relabels the tray.
        std::function<QCoro::Task<>(int)> changeLocale;
    };

    explicit WelcomeViewModel(Parts parts, QObject* parent = nullptr);

    // The view model made for `engine`; an inert one when start-up made none.
    static WelcomeViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool showWelcome() const { return showWelcome_; }
    // The entry of the stored language, or -1 with the system language.
    int selectedLocale() const;
    // The language shown as the menu's hint while none is selected.
    int hintLocale() const;
    // The watched settings changed.
    void notifyLocaleChanged() { emit localeChanged(); }

    // Stores the completion, then hides the welcome; throws what storing
    // threw, and the welcome stays.
    QCoro::Task<> completeWelcome();
    Q_INVOKABLE void changeLanguage(int locale);

  signals:
    void showWelcomeChanged();
    void localeChanged();

  private:
    Parts parts_;
    bool showWelcome_;
};

// One welcome screen's own state (`WelcomePager` in QML): the slide shown,
// the page animation that serialises changes, the mouse over the slides and
// the completion guard. With the gate (`withGate`, the engine's `WelcomeViewModel`),
// completing stores it through the gate; without (the screen opened again
// from the settings) it only reports `routeCompleted`.
class WelcomePager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int slideCount READ slideCount CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(bool completing READ completing NOTIFY completingChanged)
    Q_PROPERTY(bool lastPage READ lastPage NOTIFY lastPageChanged)
    Q_PROPERTY(bool pointerOverSlides READ pointerOverSlides WRITE setPointerOverSlides NOTIFY
                   pointerOverSlidesChanged)
    Q_PROPERTY(bool withGate READ withGate WRITE setWithGate NOTIFY withGateChanged)
  public:
    static constexpr int kSlides = 3;

    // What a wheel or trackpad signal over the screen does.
    struct WheelDecision {
        bool claim = false;  // the page's scroll view does not scroll
        int target = -1;     // the slide to go to, or -1
        bool operator==(const WheelDecision&) const = default;
    };
    static WheelDecision decideWheel(bool pointerOverSlides, bool pageScrollable, double dx,
                                     double dy, bool animating, int currentPage, int slideCount);

    // The height of one slide card for its title's and body's laid-out
    // heights; the pager takes the ceiling of the tallest.
    Q_INVOKABLE static int slideHeight(double titleHeight, double bodyHeight);

    // The gate to complete through, in place of the engine's.
    void setGate(WelcomeViewModel* gate) { gate_ = gate; }

    explicit WelcomePager(QObject* parent = nullptr);

    int slideCount() const { return kSlides; }
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    bool animating() const { return animating_; }
    bool completing() const { return completing_; }
    bool lastPage() const { return currentPage_ == kSlides - 1; }
    bool pointerOverSlides() const { return pointerOverSlides_; }
    void setPointerOverSlides(bool over);
    bool withGate() const { return withGate_; }
    void setWithGate(bool withGate);

    // Starts a page change: false (and nothing changes) while one animates,
    // for a page outside the slides or the current one. The view animates
    // and then calls pageAnimationFinished.
    Q_INVOKABLE bool requestPage(int target);
    Q_INVOKABLE void pageAnimationFinished();
    // "Next": the following slide, scrolling the page to its end too.
    Q_INVOKABLE void next();
    // The wheel rules; a true claim means the view accepts the event. Goes
    // to the target slide when there is one.
    Q_INVOKABLE bool handleWheel(bool pageScrollable, double dx, double dy);
    // The close button and "Get started": nothing while completing.
    Q_INVOKABLE void complete();
    QCoro::Task<> completeTask();

  signals:
    void currentPageChanged();
    void animatingChanged();
    void completingChanged();
    void lastPageChanged();
    void pointerOverSlidesChanged();
    void withGateChanged();
    // A page change was accepted: the view animates the pager to `target`
    // (and the page to its end when asked).
    void pageRequested(int target, bool scrollToEnd);
    void routeCompleted();

  private:
    int currentPage_ = 0;
    bool animating_ = false;
    bool completing_ = false;
    bool pointerOverSlides_ = false;
    bool withGate_ = false;
    WelcomeViewModel* gate_ = nullptr;  // set directly by tests
    PropertyChanges changes_{this};
};

}  // namespace vf
