import QtQuick

// A loader that makes its item the first time it is wanted and keeps it
// from then on: for what a start seldom opens (a preview, a drawer's
// entries), so that it costs nothing until then.
Loader {
    property bool wanted: false
    property bool kept: false

    active: wanted || kept
    onLoaded: kept = true
}
