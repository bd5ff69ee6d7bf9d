import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The source's view of a show running on a paired display. It follows the
// outgoing show: the app bar alone and then the ring while the photos are
// prepared (or the failure), the controls once ready, and it closes itself
// when the show is gone. Close and back ask before ending the show; the
// page never goes back by itself. The page's model lives as long as the
// page.
Item {
    id: screen
    // The root navigator's back leaves this page to backRequested.
    readonly property bool canPop: false
    readonly property bool wide: screenModel.isWide(screen.width)

    function backRequested() {
        screenModel.stop();
    }

    function closePage() {
        if (screen.StackView.view && screen.StackView.status !== StackView.Inactive && screen.StackView.index > 0)
            screen.StackView.view.pop(screen.StackView.view.get(screen.StackView.index - 1));
    }

    RemoteControlModel {
        id: screenModel
        onSessionGone: closeLater.start()
    }

    // The navigator deletes the page soon after.
    StackView.onRemoved: screenModel.screenClosed()

    // After the current frame.
    Timer {
        id: closeLater
        interval: 0
        onTriggered: screen.closePage()
    }

    // Opaque (the surface under the gradient), so that the preview's
    // corners, painted with the same two layers, match the page around them.
    BackdropGradient {
        anchors.fill: parent
        fillSurface: true
    }

    RemoteAppBar {
        id: appBar
        objectName: "remoteAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: screenModel.view !== RemoteControlModel.None
        model: screenModel
        pageWidth: screen.width
        pageHeight: screen.height
        onCloseClicked: screenModel.stop()
    }

    RemotePreparingView {
        objectName: "remotePreparing"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        visible: screenModel.view === RemoteControlModel.Preparing
        model: screenModel
    }

    RemoteControlsView {
        objectName: "remoteControls"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        visible: screenModel.view === RemoteControlModel.Controls
        model: screenModel
        wide: screen.wide
        pageWidth: screen.width
        pageHeight: screen.height
        pageY: appBar.height
        onIntervalRequested: screenModel.chooseInterval()
        onTransitionRequested: screenModel.chooseTransition()
    }
}
