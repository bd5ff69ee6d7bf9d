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
    required property RemoteControlModel model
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
            // The lines below the preview, each with the space above it: the
            // fold of a page that scrolls falls between two of them, never
            // through a line of text.
            readonly property var lines: [gap.height + transport.height, info.topPadding + photoName.height, photoAlbum.visible ? photoAlbum.height : 0, photoDate.visible ? photoDate.height : 0, 4 + statusLine.height + info.bottomPadding, options.height]
            readonly property size previewSize: view.model.previewSizeAbove(column.width, flick.height - column.y, column.lines, 16)

            x: view.insets.left
            y: 8
            width: view.insets.contentWidth

            RemoteSlidePreview {
                objectName: "remotePreview"
                model: view.model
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
                    enabled: view.model.transportEnabled
                    onClicked: view.model.previous()
                }

                PlayPauseButton {
                    objectName: "remotePlayPause"
                    overPhoto: false
                    running: view.model.running
                    slideIndex: view.model.position
                    intervalSeconds: view.model.intervalSeconds
                    orderRevision: view.model.orderRevision
                    label: Tr.catalog.text(view.model.running ? "pause" : "play")
                    enabled: view.model.transportEnabled
                    onActivated: view.model.togglePlaying()
                }

                ShowStepButton {
                    objectName: "remoteNext"
                    forward: true
                    overPhoto: false
                    label: Tr.catalog.text("nextPhoto")
                    enabled: view.model.transportEnabled
                    onClicked: view.model.next()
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
                    id: photoName
                    objectName: "remotePhotoName"
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    text: view.model.displayName
                    elide: Text.ElideMiddle
                    color: Theme.onSurface
                    font: Theme.titleLarge
                }

                PlainLabel {
                    id: photoAlbum
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    visible: view.model.albumName.length > 0
                    text: view.model.albumName
                    elide: Text.ElideRight
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }

                PlainLabel {
                    id: photoDate
                    objectName: "remotePhotoDate"
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    visible: view.model.takenAtText.length > 0
                    text: view.model.takenAtText
                    color: Theme.onSurfaceVariant
                    font: Theme.bodySmall
                }

                Item {
                    width: 1
                    height: 4
                }

                Text {
                    id: statusLine
                    objectName: "remoteStatus"
                    width: parent.width - parent.leftPadding - parent.rightPadding
                    horizontalAlignment: Text.AlignHCenter
                    text: view.model.statusKey.length > 0 ? (view.model.position + 1) + " / " + view.model.itemCount + " • " + Tr.catalog.text(view.model.statusKey) : ""
                    color: view.model.controllable ? Theme.primary : Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }
            }

            Flow {
                id: options
                objectName: "remoteOptions"
                x: (column.width - width) / 2
                width: Math.min(column.width, 48 * (view.model.nonMobileTarget ? 5 : 4) + 8 * (view.model.nonMobileTarget ? 4 : 3))
                spacing: 8

                ShowOptionButton {
                    objectName: "remoteInterval"
                    label: Tr.catalog.text("interval")
                    iconName: Icons.interval
                    enabled: view.model.optionsEnabled
                    onClicked: view.intervalRequested()
                }

                ShowOptionButton {
                    objectName: "remoteTransition"
                    label: Tr.catalog.text("transition")
                    iconName: Icons.transition
                    enabled: view.model.optionsEnabled
                    onClicked: view.transitionRequested()
                }

                ShowOptionButton {
                    objectName: "remoteLoop"
                    label: Tr.catalog.text("loopLabel")
                    iconName: Icons.loop
                    selected: view.model.loop
                    enabled: view.model.optionsEnabled
                    onClicked: view.model.toggleLoop()
                }

                ShowOptionButton {
                    objectName: "remoteShuffle"
                    label: Tr.catalog.text(view.model.shuffleSupported ? "shuffleLabel" : "shuffleUnsupported")
                    iconName: Icons.shuffle
                    selected: view.model.shuffle
                    enabled: view.model.shuffleEnabled
                    onClicked: view.model.toggleShuffle()
                }

                ShowOptionButton {
                    objectName: "remoteFullscreen"
                    visible: view.model.nonMobileTarget
                    label: Tr.catalog.text("fullscreenLabel")
                    iconName: view.model.fullscreen ? Icons.fullscreenExit : Icons.fullscreen
                    selected: view.model.fullscreen
                    enabled: view.model.optionsEnabled
                    onClicked: view.model.toggleFullscreen()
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
            itemCount: view.model.itemCount
            position: view.model.position
            orderRevision: view.model.orderRevision
            tappable: view.model.thumbnailsEnabled
            // The strip starts at the right in a mirrored layout.
            startInset: (remoteStrip.mirrored ? view.padding.right : view.padding.left) + 8
            endInset: (remoteStrip.mirrored ? view.padding.left : view.padding.right) + 8
            bottomInset: view.padding.bottom + 10
            selectedBorder: Theme.primary
            selectedFill: Theme.surface
            unselectedColor: Theme.outlineVariant
            shadowColor: Qt.rgba(0, 0, 0, Theme.dark ? 0.87 : 0.26)
            thumbnail: RemoteThumbnail {}
            thumbnailContext: view.model
            onTapped: position => view.model.jump(position)
        }
    }
}
