import QtQuick
import Vistafold

// The controls over a running show's photo: the top bar (close, the
// position, interval, transition, loop, shuffle and full screen), the
// thumbnail strip and the bottom panel (previous, play-pause, next). Each
// command goes to the show and shows the controls again.
Item {
    id: overlay
    required property SlideshowScreenModel model
    readonly property real sidePadding: Theme.systemPadding

    ShowControlsModel {
        id: controls
        itemCount: overlay.model.itemCount
        currentIndex: overlay.model.currentIndex
        playing: overlay.model.playing
        shuffleSupported: overlay.model.shuffleSupported
    }

    Rectangle {
        id: topBar
        objectName: "topBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: topRow.height + 8 + Theme.systemPadding
        color: Qt.rgba(0, 0, 0, 0.54)

        Flickable {
            id: topScroll
            x: 4 + overlay.sidePadding
            y: 4 + Theme.systemPadding
            width: Math.max(0, overlay.width - 2 * overlay.sidePadding - 8)
            height: topRow.height
            contentWidth: topRow.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: topRow
                width: Math.max(topScroll.width, implicitWidth)

                LabelledIconButton {
                    id: closeButton
                    objectName: "closeButton"
                    label: Tr.catalog.text("close")
                    iconName: Icons.close
                    onClicked: overlay.model.close()
                }
                Text {
                    objectName: "counter"
                    width: Math.max(implicitWidth + 16, topScroll.width - closeButton.width - trailing.width)
                    height: closeButton.height
                    text: controls.counterText
                    color: "white"
                    font: Theme.titleMedium
                    elide: Text.ElideNone
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                Row {
                    id: trailing
                    LabelledIconButton {
                        objectName: "intervalButton"
                        label: Tr.catalog.text("interval")
                        iconName: Icons.interval
                        onClicked: overlay.model.pickInterval()
                    }
                    LabelledIconButton {
                        objectName: "transitionButton"
                        label: Tr.catalog.text("transition")
                        iconName: Icons.transition
                        onClicked: overlay.model.pickTransition()
                    }
                    LabelledIconButton {
                        objectName: "loopButton"
                        label: Tr.catalog.text("loopLabel")
                        iconName: Icons.loop
                        selected: overlay.model.loop
                        onClicked: overlay.model.toggleLoop()
                    }
                    LabelledIconButton {
                        objectName: "shuffleButton"
                        label: Tr.catalog.text(controls.shuffleTooltipKey)
                        iconName: Icons.shuffle
                        enabled: overlay.model.shuffleEnabled
                        selected: overlay.model.shuffle
                        onClicked: overlay.model.toggleShuffle()
                    }
                    LabelledIconButton {
                        objectName: "fullscreenButton"
                        visible: overlay.model.desktop
                        label: Tr.catalog.text("fullscreenLabel")
                        iconName: overlay.model.fullscreen ? Icons.fullscreenExit : Icons.fullscreen
                        selected: overlay.model.fullscreen
                        onClicked: overlay.model.toggleFullscreen()
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomPanel
        objectName: "bottomPanel"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.max(Theme.systemPadding, 8)
        width: Math.min(bottomRow.width + 16, overlay.width - 16)
        height: bottomRow.height + 12
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.54)

        Flickable {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 6
            anchors.bottomMargin: 6
            contentWidth: bottomRow.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: bottomRow
                spacing: 8

                ShowStepButton {
                    objectName: "previousButton"
                    focusPolicy: Qt.NoFocus
                    forward: false
                    label: Tr.catalog.text("previous")
                    enabled: controls.stepEnabled
                    onClicked: overlay.model.previous()
                }
                PlayPauseButton {
                    objectName: "playPause"
                    running: controls.playRunning
                    slideIndex: overlay.model.currentIndex
                    intervalSeconds: overlay.model.intervalSeconds
                    orderRevision: overlay.model.orderRevision
                    overPhoto: true
                    focusPolicy: Qt.NoFocus
                    enabled: controls.stepEnabled
                    label: Tr.catalog.text(controls.playTooltipKey)
                    onActivated: overlay.model.togglePlaying()
                }
                ShowStepButton {
                    objectName: "nextButton"
                    focusPolicy: Qt.NoFocus
                    forward: true
                    label: Tr.catalog.text("nextPhoto")
                    enabled: controls.stepEnabled
                    onClicked: overlay.model.next()
                }
            }
        }
    }

    ThumbnailStrip {
        id: strip
        objectName: "thumbnailStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomPanel.top
        anchors.bottomMargin: 8
        height: 116
        visible: overlay.model.itemCount > 0
        itemCount: overlay.model.itemCount
        position: overlay.model.currentIndex
        orderRevision: overlay.model.orderRevision
        startInset: overlay.sidePadding + 8
        endInset: overlay.sidePadding + 8
        bottomInset: 10
        selectedBorder: Theme.overlayAccent
        selectedFill: Theme.dark ? Theme.primaryContainer : Theme.primary
        unselectedColor: Qt.rgba(1, 1, 1, 0.38)
        shadowColor: Qt.rgba(0, 0, 0, 0.54)
        thumbnail: overlay.model.incoming ? incomingThumbnail : localThumbnail
        thumbnailContext: overlay.model
        onTapped: position => overlay.model.jump(position)
        onUserScrollStarted: overlay.model.stripScrollStarted()
        onUserScrollEnded: overlay.model.stripScrollEnded()
    }

    Component {
        id: incomingThumbnail
        IncomingStripThumbnail {}
    }

    Component {
        id: localThumbnail
        LocalStripThumbnail {}
    }
}
