#pragma once

#include <QList>
#include <QtGlobal>
#include <functional>
#include <optional>

struct xcb_connection_t;

namespace vf::host {

// One window of the window manager's stacking list, as the on-top check
// sees it.
struct StackedWindow {
    quint32 id = 0;
    bool viewable = false;     // mapped and shown
    bool minimized = false;    // hidden or iconic
    bool shellOrTool = false;  // a panel, the desktop, or a tool-like window
    bool hasRect = false;      // its geometry can be read and is not empty
};

using BelongsToProcess = std::function<bool(quint32 windowId)>;

// Walks the stacking list from the top: reaching `window` answers true;
// windows that are not viewable, minimised, panels, the desktop or tool-like
// are skipped; the first other window with a rectangle decides (true only
// when it belongs to this process); the end of the list answers false.
bool isOnTopOfStack(quint32 window, const QList<StackedWindow>& topFirst,
                    const BelongsToProcess& belongsToProcess);

// The X11 window manager's stacking list (_NET_CLIENT_LIST_STACKING of the
// root window), topmost first; nothing when the root carries no such list
// (no window manager that publishes one).
std::optional<QList<StackedWindow>> readX11StackingList(xcb_connection_t* connection, quint32 root);

// The on-top check for an X11 window; nothing when no stacking list exists.
std::optional<bool> x11WindowIsOnTop(xcb_connection_t* connection, quint32 window,
                                     const BelongsToProcess& belongsToProcess);

}  // namespace vf::host
