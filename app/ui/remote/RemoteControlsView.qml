import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The controls of a ready show: the preview, the transport, the photo's
// information with the connection's status, the options, and the
// thumbnail strip fixed at the bottom. The column scrolls above the strip;
// the preview gives up height first, so that every control stays in view
// as long as the preview keeps its least height, and the scroll bar shows
// whenever the column is taller than its place.
Item {
    id: view
    property bool wide: false
    // The page around the view, for the backdrop layers.
    property real pageWidth: 0
    property real pageHeight: 0
    property real pageY: 0
    readonly property viewPadding padding: SafeArea.paddingOf(view)
    readonly property real barHeight: 116 + view.padding.bottom
    readonly property contentInsets insets: Metrics.contentInsets(view.width, view.wide ? 16 : 0, view.wide ? 16 : 0)

    signal intervalRequested
    signal transitionRequested

    Flickable {
        id: flick
        objectName: "remoteControlsFlickable"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bar.top
        contentWidth: width
        contentHeight: column.y + column.height + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {
            objectName: "remoteControlsScrollBar"
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: column
            // The height the preview has once the rest of the column is in.
            readonly property real roomForPreview: flick.height - column.y - 16 - gap.height - transport.height - info.height - options.height
            readonly property size previewSize: RemoteControl.previewSize(column.width, column.roomForPreview)

            x: view.insets.left
            y: 8
            width: view.insets.contentWidth

            RemoteSlidePreview {
                objectName: "remotePreview"
                // Narrow, the preview keeps the full width between its lines.
                x: (column.width - width) / 2
                width: view.wide ? column.previewSize.width : column.width
                height: column.previewSize.height
                wide: view.wide
                pageWidth: view.pageWidth
                pageHeight: view.pageHeight
                pageX: column.x + x
                pageY: view.pageY + column.y - flick.contentY
            }

            Item {
                id: gap
                width: 1
                height: 20
            }

            Flow {
                id: transport
                objectName: "remoteTransport"
                x: (column.width - width) / 2
                width: Math.min(column.width, 96 * 3 + 16)
                spacing: 8

                ShowStepButton {
                    objectName: "remotePrevious"
                    forward: false
                    overPhoto: false
                    label: Tr.catalog.text("previous")
                    enabled: RemoteControl.transportEnabled
                    onClicked: RemoteControl.previous()
                }

                PlayPauseButton {
                    objectName: "remotePlayPause"
                    overPhoto: false
                    running: RemoteControl.running
                    slideIndex: RemoteControl.position
                    intervalSeconds: RemoteControl.intervalSeconds
                    orderRevision: RemoteControl.orderRevision
                    label: Tr.catalog.text(RemoteControl.running ? "pause" : "play")
                    enabled: RemoteControl.transportEnabled
                    onActivated: RemoteControl.togglePlaying()
                }

                ShowStepButton {
                    objectName: "remoteNext"
                    forward: true
                    overPhoto: false
                    label: Tr.catalog.text("nextPhoto")
                    enabled: RemoteControl.transportEnabled
                    onClicked: RemoteControl.next()
                }
            }

            Column {
                id: info
                objectName: "remotePhotoInfo"
                width: column.width
                topPadding: 20
                bottomPadding: 16
                leftPadding: view.wide ? 0 : 16
                rightPadding: view.wide ? 0 : 16
                spacing: 0

                PlainLabel {
                    objectName: "remotePhotoName"
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    text: RemoteControl.displayName
                    elide: Text.ElideMiddle
                    color: Theme.onSurface
                    font: Theme.titleLarge
                }

                PlainLabel {
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    visible: RemoteControl.albumName.length > 0
                    text: RemoteControl.albumName
                    elide: Text.ElideRight
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }

                PlainLabel {
                    objectName: "remotePhotoDate"
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    visible: RemoteControl.takenAtText.length > 0
                    text: RemoteControl.takenAtText
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }

                Item {
                    width: 1
                    height: 4
                }

                Text {
                    objectName: "remoteStatus"
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    horizontalAlignment: Text.AlignHCenter
                    text: RemoteControl.statusKey.length > 0 ? (RemoteControl.position + 1) + " / " + RemoteControl.itemCount + " • " + Tr.catalog.text(RemoteControl.statusKey) : ""
                    color: RemoteControl.controllable ? Theme.primary : Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }
            }

            Flow {
                id: options
                objectName: "remoteOptions"
                x: (column.width - width) / 2
                width: Math.min(column.width, 48 * (RemoteControl.nonMobileTarget ? 5 : 4) + 8 * (RemoteControl.nonMobileTarget ? 4 : 3))
                spacing: 8

                ShowOptionButton {
                    objectName: "remoteInterval"
                    label: Tr.catalog.text("interval")
                    iconName: Icons.interval
                    enabled: RemoteControl.optionsEnabled
                    onClicked: view.intervalRequested()
                }

                ShowOptionButton {
                    objectName: "remoteTransition"
                    label: Tr.catalog.text("transition")
                    iconName: Icons.transition
                    enabled: RemoteControl.optionsEnabled
                    onClicked: view.transitionRequested()
                }

                ShowOptionButton {
                    objectName: "remoteLoop"
                    label: Tr.catalog.text("loopLabel")
                    iconName: Icons.loop
                    selected: RemoteControl.loop
                    enabled: RemoteControl.optionsEnabled
                    onClicked: RemoteControl.toggleLoop()
                }

                ShowOptionButton {
                    objectName: "remoteShuffle"
                    label: Tr.catalog.text(RemoteControl.shuffleSupported ? "shuffleLabel" : "shuffleUnsupported")
                    iconName: Icons.shuffle
                    selected: RemoteControl.shuffle
                    enabled: RemoteControl.shuffleEnabled
                    onClicked: RemoteControl.toggleShuffle()
                }

                ShowOptionButton {
                    objectName: "remoteFullscreen"
                    visible: RemoteControl.nonMobileTarget
                    label: Tr.catalog.text("fullscreenLabel")
                    iconName: RemoteControl.fullscreen ? Icons.fullscreenExit : Icons.fullscreen
                    selected: RemoteControl.fullscreen
                    enabled: RemoteControl.optionsEnabled
                    onClicked: RemoteControl.toggleFullscreen()
                }
            }
        }
    }

    Item {
        id: bar
        objectName: "remoteStripBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: view.barHeight

        BackdropDecoration {
            anchors.fill: parent
            pageWidth: view.pageWidth
            pageHeight: view.pageHeight
            dy: view.pageY + view.height - bar.height
        }

        ThumbnailStrip {
            id: remoteStrip
            objectName: "remoteStrip"
            anchors.fill: parent
            itemCount: RemoteControl.itemCount
            position: RemoteControl.position
            orderRevision: RemoteControl.orderRevision
            tappable: RemoteControl.thumbnailsEnabled
            // The strip starts at the right in a mirrored layout.
            startInset: (remoteStrip.mirrored ? view.padding.right : view.padding.left) + 8
            endInset: (remoteStrip.mirrored ? view.padding.left : view.padding.right) + 8
            bottomInset: view.padding.bottom + 10
            selectedBorder: Theme.primary
            selectedFill: Theme.surface
            unselectedColor: Theme.outlineVariant
            shadowColor: Qt.rgba(0, 0, 0, Theme.dark ? 0.87 : 0.26)
            thumbnail: RemoteThumbnail {}
            onTapped: position => RemoteControl.jump(position)
        }
    }
}
