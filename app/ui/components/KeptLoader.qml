import QtQuick
import Vistafold

// A loader that makes its item the first time it is wanted and keeps it
// from then on: for what a start seldom opens (a preview, a drawer's
// entries, the other destinations), so that it costs nothing until then.
// Given a `source`, its types load once the home page is on screen.
AheadLoader {
    property bool wanted: false
    property bool kept: false

    active: wanted || kept
    onLoaded: kept = true
}
