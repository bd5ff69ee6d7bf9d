import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The about destination: the icon, the name, the version, the maker, the
// website, the description, the platforms and the licences, terms and
// privacy links, in a column at most 500 wide. Stand-alone, below the
// route's bar.
Item {
    id: page
    property bool standAlone: false
    readonly property var insets: Metrics.contentInsets(page.width)

    function pushPage(url, properties) {
        let item = page;
        while (item) {
            if (item.StackView.view) {
                item.StackView.view.push(url, properties);
                return;
            }
            item = item.parent;
        }
    }

    Flickable {
        id: list
        objectName: "aboutList"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: page.insets.left
            y: 16
            width: page.insets.contentWidth
            spacing: 0

            Image {
                objectName: "appIcon"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 256
                Layout.preferredHeight: 256
                source: AboutViewModel.iconSource(Screen.devicePixelRatio)
                sourceSize.width: 256 * Screen.devicePixelRatio
                sourceSize.height: 256 * Screen.devicePixelRatio
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            PlainLabel {
                Layout.topMargin: 16
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Tr.catalog.text("appName")
                color: Theme.onSurface
                font: Theme.headlineLarge
            }
            PlainLabel {
                objectName: "versionLine"
                Layout.topMargin: 16
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Tr.catalog.format("version", {
                    "name": AboutViewModel.versionText
                })
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            PlainLabel {
                objectName: "makerLine"
                Layout.topMargin: 4
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: AboutViewModel.makerText()
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            AppTextButton {
                objectName: "websiteButton"
                Layout.topMargin: 8
                Layout.alignment: Qt.AlignHCenter
                text: AboutViewModel.websiteHost
                onClicked: AboutViewModel.openWebsite()
            }
            PlainLabel {
                Layout.topMargin: 16
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: Theme.descriptionLinePixels
                text: Tr.catalog.text("aboutAppDescription")
                color: Theme.onSurfaceVariant
                font: Theme.bodyLarge
            }
            PlainLabel {
                Layout.topMargin: 16
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: Theme.descriptionLinePixels
                text: Tr.catalog.text("supportedPlatforms")
                color: Theme.onSurfaceVariant
                font: Theme.bodyLarge
            }
            Flow {
                Layout.topMargin: 32
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.bottomMargin: 8
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width - 16
                spacing: 0
                AppTextButton {
                    objectName: "licensesButton"
                    text: Tr.catalog.text("licenses")
                    onClicked: page.pushPage(Qt.resolvedUrl("LicensesPage.qml"), {})
                }
                AppTextButton {
                    objectName: "termsButton"
                    text: Tr.catalog.text("termsOfUse")
                    onClicked: AboutViewModel.openTerms()
                }
                AppTextButton {
                    objectName: "privacyButton"
                    text: Tr.catalog.text("privacyPolicy")
                    onClicked: AboutViewModel.openPrivacy()
                }
            }
        }
    }
}
