import QtQuick
import Vistafold

// A loader that makes its item the first time it is wanted and keeps it
// from then on: for what a start seldom opens (a preview, a drawer's
// entries, the other destinations), so that it costs nothing until then.
// Given a `source` (absolute), it also loads that file's types once the
// home page is on screen, so that the first wanted item is made at once.
Loader {
    id: loader
    property bool wanted: false
    property bool kept: false

    active: wanted || kept
    onLoaded: kept = true

    TypesAhead {
        sources: [loader.source]
    }
}
