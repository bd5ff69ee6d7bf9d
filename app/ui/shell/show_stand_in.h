#pragma once

#include <QObject>
#include <QQmlEngine>

namespace vf {

// Where the incoming show stands, for the stand-in page of a running show
// (`ShowStandIn` in QML). Start-up feeds it from the show sessions.
class ShowStandIn : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShowStandIn)
    QML_SINGLETON
    Q_PROPERTY(int position READ position NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
  public:
    struct Parts {};

    explicit ShowStandIn(Parts, QObject* parent = nullptr) : QObject(parent) {}
    static ShowStandIn* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // 1-based; 0 without a show.
    int position() const { return position_; }
    int itemCount() const { return itemCount_; }
    void setShow(int currentIndex, int itemCount);

  signals:
    void changed();

  private:
    int position_ = 0;
    int itemCount_ = 0;
};

}  // namespace vf
