import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The three introductory slides with the language choice. With a gate the
// completion stores `welcome_completed`; opened again as a page of its own
// (no gate) it only reports `routeCompleted`.
Item {
    id: screen
    // False when opened again from the settings: completing only closes it.
    property bool withGate: true
    readonly property var insets: Metrics.contentInsets(screen.width)
    readonly property real slideWidth: screen.insets.contentWidth * 0.88
    readonly property real sideMargin: Math.max(0, (screen.width - screen.slideWidth) / 2)
    // The page the dots show: the one a page animation is going to, at once.
    readonly property int shownPage: pageAnimation.running ? pageAnimation.page : pager.currentPage
    readonly property real slideHeight: Math.max(pager.slideHeight(title0.height, body0.height), pager.slideHeight(title1.height, body1.height), pager.slideHeight(title2.height, body2.height))

    signal routeCompleted

    // Where the pager shows a slide: the first one at the start edge, the
    // right in a right-to-left layout.
    function pageX(page) {
        return Theme.rightToLeft ? (2 - page) * screen.slideWidth : page * screen.slideWidth;
    }
    function pageAt(contentX) {
        const slot = Math.max(0, Math.min(2, Math.round(contentX / screen.slideWidth)));
        return Theme.rightToLeft ? 2 - slot : slot;
    }

    function goToPage(target, scrollToEnd) {
        pageAnimation.stop();
        pageAnimation.to = screen.pageX(target);
        pageAnimation.target = pagerView;
        pageAnimation.page = target;
        pageAnimation.start();
        if (scrollToEnd && flick.contentHeight - flick.height - flick.contentY >= 1) {
            scrollAnimation.to = Math.max(0, flick.contentHeight - flick.height);
            scrollAnimation.start();
        }
    }

    // The other languages' catalogs give the language menu its names; the
    // first frame shows only the language in effect, so they are read once
    // the home page is on screen.
    Component.onCompleted: {
        if (AppShell.homeShown)
            Tr.preloadAllLocales();
    }
    Connections {
        target: AppShell
        function onHomeShownChanged() {
            Tr.preloadAllLocales();
        }
    }

    WelcomePager {
        id: pager
        withGate: screen.withGate
        onPageRequested: (target, scrollToEnd) => screen.goToPage(target, scrollToEnd)
        onRouteCompleted: screen.routeCompleted()
    }

    NumberAnimation {
        id: pageAnimation
        property int page: 0
        property: "contentX"
        duration: 700
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
        onFinished: {
            pager.currentPage = pageAnimation.page;
            pager.pageAnimationFinished();
        }
        onStopped: pager.pageAnimationFinished()
    }

    NumberAnimation {
        id: scrollAnimation
        target: flick
        property: "contentY"
        duration: 700
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
    }

    // Opaque: the home page below must not show through.
    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    BackdropGradient {
        anchors.fill: parent
    }

    // The slide texts laid out at the card's inner width, for the height of
    // the tallest slide.
    Column {
        visible: false
        width: Math.max(0, screen.slideWidth - 12 - 48)
        Text {
            id: title0
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: Theme.headlineSmall.pixelSize
            font.weight: Font.Bold
            text: Tr.catalog.text("welcomeControlTitle")
        }
        Text {
            id: body0
            width: parent.width
            wrapMode: Text.Wrap
            font: Theme.bodyLarge
            lineHeightMode: Text.FixedHeight
            lineHeight: Theme.descriptionLinePixels
            text: Tr.catalog.text("welcomeChooseBody")
        }
        Text {
            id: title1
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: Theme.headlineSmall.pixelSize
            font.weight: Font.Bold
            text: Tr.catalog.text("welcomeNoUploadsTitle")
        }
        Text {
            id: body1
            width: parent.width
            wrapMode: Text.Wrap
            font: Theme.bodyLarge
            lineHeightMode: Text.FixedHeight
            lineHeight: Theme.descriptionLinePixels
            text: Tr.catalog.text("welcomeNoUploadsBody")
        }
        Text {
            id: title2
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: Theme.headlineSmall.pixelSize
            font.weight: Font.Bold
            text: Tr.catalog.text("welcomeReuseTitle")
        }
        Text {
            id: body2
            width: parent.width
            wrapMode: Text.Wrap
            font: Theme.bodyLarge
            lineHeightMode: Text.FixedHeight
            lineHeight: Theme.descriptionLinePixels
            text: Tr.catalog.text("welcomeReuseBody")
        }
    }

    Flickable {
        id: flick
        objectName: "welcomeScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: flick.width
            spacing: 0
            bottomPadding: actionBar.metrics.buttonHeight + actionBar.metrics.bottomPadding + 8

            // The top bar: the language menu and the close button.
            Item {
                width: parent.width
                height: 56
                BackdropDecoration {
                    anchors.fill: parent
                    pageWidth: screen.width
                    pageHeight: screen.height
                }
                LanguageDropdown {
                    objectName: "languageDropdown"
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(parent.width - closeButton.width - 24, 360)
                }
                CloseIconButton {
                    id: closeButton
                    objectName: "welcomeClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !pager.completing
                    onClicked: pager.complete()
                }
            }

            Item {
                width: 1
                height: Math.max(16, (flick.height - 56 - content.bottomPadding - heading.height - subheading.height - screen.slideHeight - dots.height - 24) / 3)
            }

            Text {
                id: heading
                x: screen.insets.left + 24
                width: screen.insets.contentWidth - 48
                bottomPadding: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Tr.catalog.text("welcomePresentTitle")
                color: Theme.onSurface
                font.pixelSize: Theme.displaySmall.pixelSize
                font.weight: Font.Bold
            }

            Text {
                id: subheading
                x: screen.insets.left + 24
                width: screen.insets.contentWidth - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Tr.catalog.text("welcomeBuildBody")
                color: Theme.onSurfaceVariant
                font: Theme.bodyLarge
                lineHeightMode: Text.FixedHeight
                lineHeight: Theme.descriptionLinePixels
            }

            Item {
                width: 1
                height: 16
            }

            Flickable {
                id: pagerView
                objectName: "welcomePager"
                readonly property real leftMargin: screen.sideMargin
                width: screen.width
                height: screen.slideHeight
                contentWidth: slidesRow.width + 2 * screen.sideMargin
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: !pager.animating
                clip: true
                onMovementEnded: {
                    const page = screen.pageAt(pagerView.contentX);
                    if (!pager.requestPage(page))
                        pagerView.contentX = screen.pageX(pager.currentPage);
                    else
                        screen.goToPage(page, false);
                }
                // Keep the current slide in place when the sizes change.
                onContentWidthChanged: {
                    if (!pager.animating)
                        pagerView.contentX = screen.pageX(pager.currentPage);
                }

                Row {
                    id: slidesRow
                    x: screen.sideMargin
                    layoutDirection: Theme.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                    LayoutMirroring.enabled: false
                    WelcomeSlideView {
                        width: screen.slideWidth
                        height: pagerView.height
                        iconName: Icons.slideControl
                        title: Tr.catalog.text("welcomeControlTitle")
                        body: Tr.catalog.text("welcomeChooseBody")
                    }
                    WelcomeSlideView {
                        width: screen.slideWidth
                        height: pagerView.height
                        iconName: Icons.slideNoUploads
                        title: Tr.catalog.text("welcomeNoUploadsTitle")
                        body: Tr.catalog.text("welcomeNoUploadsBody")
                    }
                    WelcomeSlideView {
                        width: screen.slideWidth
                        height: pagerView.height
                        iconName: Icons.slideReuse
                        title: Tr.catalog.text("welcomeReuseTitle")
                        body: Tr.catalog.text("welcomeReuseBody")
                    }
                }

                HoverHandler {
                    onHoveredChanged: pager.pointerOverSlides = hovered
                }
            }

            Row {
                id: dots
                objectName: "welcomeDots"
                anchors.horizontalCenter: parent.horizontalCenter
                height: 24
                spacing: 8
                WelcomeDot {
                    anchors.verticalCenter: parent.verticalCenter
                    current: screen.shownPage === 0
                }
                WelcomeDot {
                    anchors.verticalCenter: parent.verticalCenter
                    current: screen.shownPage === 1
                }
                WelcomeDot {
                    anchors.verticalCenter: parent.verticalCenter
                    current: screen.shownPage === 2
                }
            }
        }

        // Wheel and trackpad: slides change over the pager, or anywhere when
        // the page cannot scroll.
        MouseArea {
            width: flick.contentWidth
            height: flick.contentHeight
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                wheel.accepted = pager.handleWheel(flick.contentHeight > flick.height, -wheel.angleDelta.x, -wheel.angleDelta.y);
            }
        }
    }

    BottomActionBar {
        id: actionBar
        objectName: "welcomeAction"
        backgroundColor: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, (Theme.dark ? 234 : 243) / 255)
        enabled: !pager.completing
        // While completing the spinner stands alone in the button.
        labelVisible: !pager.completing
        text: pager.lastPage ? Tr.catalog.text("getStarted") : Tr.catalog.text("next")
        onActivated: {
            if (pager.lastPage)
                pager.complete();
            else
                pager.next();
        }
    }

    BusyIndicator {
        anchors.centerIn: actionBar
        width: 24
        height: 24
        visible: pager.completing
        running: pager.completing
    }
}
