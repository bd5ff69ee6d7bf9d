import QtQuick
import Vistafold

// One slide of the show on this screen, keyed by its item's index: the
// incoming show's picture from its source or the local photo. The screen
// model comes as the switcher's slide context.
Item {
    id: view
    required property string modelData
    property QtObject slideContext
    readonly property SlideshowScreenModel screenModel: view.slideContext as SlideshowScreenModel
    readonly property int item: Number(view.modelData)

    anchors.fill: parent

    Loader {
        id: loader
        anchors.fill: parent
        // The slide stays while a new order moves its photo elsewhere.
        onLoaded: loader.item.position = Qt.binding(() => view.screenModel.positionOfItem(view.item, view.screenModel.orderRevision))
    }

    onScreenModelChanged: {
        const model = view.screenModel;
        if (!model || loader.item)
            return;
        loader.setSource(model.incoming ? "IncomingSlideImage.qml" : "LocalSlideImage.qml", {
            "screenModel": model,
            "item": view.item,
            "position": model.positionOfItem(view.item, model.orderRevision)
        });
    }
}
