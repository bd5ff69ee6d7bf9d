#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QUrl>
#include <memory>

#include <QCoroTask>

namespace vf {

class PreviewImageStore;
class SelectionPreviewModel;

// The preview picture of one page of the viewer (`PreviewImageSource {
// itemKey; edge }`): loaded through the engine's `SelectionPreviewModel`, held in its
// store while this object lives; `failed` when it cannot be had.
class PreviewImageSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString itemKey READ itemKey WRITE setItemKey NOTIFY requestChanged)
    Q_PROPERTY(int edge READ edge WRITE setEdge NOTIFY requestChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  public:
    explicit PreviewImageSource(QObject* parent = nullptr);
    ~PreviewImageSource() override;

    QString itemKey() const { return itemKey_; }
    void setItemKey(const QString& key);
    int edge() const { return edge_; }
    void setEdge(int edge);
    QUrl source() const { return source_; }
    bool failed() const { return failed_; }

    void setModel(SelectionPreviewModel* model) { model_ = model; }
    void classBegin() override {}
    void componentComplete() override;

  signals:
    void requestChanged();
    void stateChanged();

  private:
    void restart();
    void release();
    QCoro::Task<> load(qint64 generation);

    QString itemKey_;
    int edge_ = 1920;
    QUrl source_;
    bool failed_ = false;
    bool complete_ = false;
    qint64 generation_ = 0;
    QString storedId_;
    std::shared_ptr<PreviewImageStore> store_;
    QPointer<SelectionPreviewModel> model_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vf
