pragma ComponentBehavior: Bound
import QtQuick
import Vistafold

// One slide of the show on this screen, keyed by its item's index: the
// incoming show's picture from its source or the local photo.
Item {
    id: view
    required property string modelData
    required property SlideshowScreenModel screenModel
    readonly property int item: Number(view.modelData)

    anchors.fill: parent

    Loader {
        anchors.fill: parent
        sourceComponent: view.screenModel.incoming ? incomingSlide : localSlide
    }

    Component {
        id: incomingSlide
        IncomingSlideImage {
            screenModel: view.screenModel
            item: view.item
            position: view.screenModel.positionOfItem(view.item, view.screenModel.orderRevision)
        }
    }

    Component {
        id: localSlide
        LocalSlideImage {
            screenModel: view.screenModel
            item: view.item
            position: view.screenModel.positionOfItem(view.item, view.screenModel.orderRevision)
        }
    }
}
