#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <memory>

#include <QCoroTask>

#include "app/ui/components/item_image_source.h"

namespace vf {

class PreviewImageStore;
class SelectionPreviewModel;

// The preview picture of one page of the viewer (`PreviewImageSource {
// itemKey; edge }`): loaded through the engine's `SelectionPreviewModel`, held in its
// store while this object lives; `failed` when it cannot be had.
class PreviewImageSource : public vf::ItemImageSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int edge READ edge WRITE setEdge NOTIFY requestChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  public:
    explicit PreviewImageSource(QObject* parent = nullptr);
    ~PreviewImageSource() override;

    int edge() const { return edge_; }
    void setEdge(int edge) { setRequestSize(edge_, edge); }
    bool failed() const { return failed_; }

    void setModel(SelectionPreviewModel* model) { model_ = model; }

  private:
    void findService(QQmlEngine* engine) override;
    void restart() override;
    void release();
    QCoro::Task<> load(qint64 generation);

    int edge_ = 1920;
    bool failed_ = false;
    QString storedId_;
    std::shared_ptr<PreviewImageStore> store_;
    QPointer<SelectionPreviewModel> model_;
};

}  // namespace vf
