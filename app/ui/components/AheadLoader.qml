import QtQuick
import Vistafold

// A loader that, given a `source` (absolute), loads that file's types once
// the home page is on screen, so that its item is made at once when it
// becomes active; what the first frame does not show need not wait for it.
Loader {
    id: loader

    TypesAhead {
        sources: [loader.source]
    }
}
