#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <memory>

namespace vf {

// The picture of one photo that a QML item draws, asked for by the photo's
// `itemKey` and a size each kind names: the request, the picture's
// `source` once there is one, and the generation that drops the answers of
// a request replaced meanwhile. A kind loads in restart(), which runs once
// the component is complete and again on every change of the request.
class ItemImageSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(QString itemKey READ itemKey WRITE setItemKey NOTIFY requestChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY stateChanged)
  public:
    ~ItemImageSource() override;

    QString itemKey() const { return itemKey_; }
    void setItemKey(const QString& key);
    QUrl source() const { return source_; }

    void classBegin() override {}
    void componentComplete() override;

  signals:
    void requestChanged();
    void stateChanged();

  protected:
    explicit ItemImageSource(QObject* parent);

    // Sets one size of the request; a change restarts the load.
    void setRequestSize(int& size, int value);
    // The component is complete: a kind without its service takes the
    // engine's (the engine is null outside one).
    virtual void findService(QQmlEngine* engine) = 0;
    // Starts the load of the current request.
    virtual void restart() = 0;
    bool isComplete() const { return complete_; }

    QString itemKey_;
    QUrl source_;
    qint64 generation_ = 0;
    // Loads that outlive this object end quietly.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  private:
    void requestChangedRestart();

    bool complete_ = false;
};

}  // namespace vf
