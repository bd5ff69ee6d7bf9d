#include "host/window_stacking.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vf::host {

namespace {

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XcbReply<T> adopt(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

enum Atom {
    kClientListStacking,
    kWmState,
    kNetWmState,
    kNetWmStateHidden,
    kNetWmWindowType,
    kFirstSkippedType,
};

// Window types that are the shell (panels, the desktop) or tool-like
// windows that never count as "a window above ours".
constexpr std::array kSkippedTypeNames = {
    "_NET_WM_WINDOW_TYPE_DOCK",          "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",       "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",       "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",       "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",         "_NET_WM_WINDOW_TYPE_DND",
};

constexpr quint32 kIconicState = 3;

std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c) {
    std::vector<const char*> names = {"_NET_CLIENT_LIST_STACKING", "WM_STATE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE"};
    names.insert(names.end(), kSkippedTypeNames.begin(), kSkippedTypeNames.end());
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names) {
        cookies.push_back(xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name));
    }
    std::vector<xcb_atom_t> atoms;
    for (auto cookie : cookies) {
        auto reply = adopt(xcb_intern_atom_reply(c, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

xcb_get_property_cookie_t requestProperty(xcb_connection_t* c, xcb_window_t window,
                                          xcb_atom_t property, xcb_atom_t type) {
    return xcb_get_property(c, 0, window, property, type, 0, 1024);
}

// The 32-bit values of a property reply (atoms, windows, cardinals).
std::vector<quint32> values32(xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<quint32>(data, data + count);
}

bool containsAny(const std::vector<quint32>& values, const xcb_atom_t* atoms, size_t count) {
    for (quint32 value : values) {
        for (size_t i = 0; i < count; ++i) {
            if (atoms[i] != XCB_ATOM_NONE && value == atoms[i]) {
                return true;
            }
        }
    }
    return false;
}

struct WindowCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t netState;
    xcb_get_property_cookie_t wmState;
    xcb_get_property_cookie_t type;
};

}  // namespace

bool isOnTopOfStack(quint32 window, const QList<StackedWindow>& topFirst,
                    const BelongsToProcess& belongsToProcess) {
    for (const StackedWindow& w : topFirst) {
        if (w.id == window) {
            return true;
        }
        if (!w.viewable || w.minimized || w.shellOrTool) {
            continue;
        }
        if (w.hasRect) {
            return belongsToProcess(w.id);
        }
    }
    return false;
}

std::optional<QList<StackedWindow>> readX11StackingList(xcb_connection_t* c, quint32 root) {
    const std::vector<xcb_atom_t> atoms = internAtoms(c);
    if (atoms[kClientListStacking] == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    auto stacking = adopt(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atoms[kClientListStacking], XCB_ATOM_WINDOW, 0, 65536),
        nullptr));
    if (!stacking || stacking->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    std::vector<quint32> bottomFirst = values32(stacking.get());

    // Ask for everything at once, then collect: one round trip in all.
    std::vector<WindowCookies> cookies;
    cookies.reserve(bottomFirst.size());
    for (quint32 id : bottomFirst) {
        cookies.push_back({xcb_get_window_attributes(c, id), xcb_get_geometry(c, id),
                           requestProperty(c, id, atoms[kNetWmState], XCB_ATOM_ATOM),
                           requestProperty(c, id, atoms[kWmState], XCB_ATOM_ANY),
                           requestProperty(c, id, atoms[kNetWmWindowType], XCB_ATOM_ATOM)});
    }
    QList<StackedWindow> topFirst;
    topFirst.reserve(qsizetype(bottomFirst.size()));
    for (size_t i = bottomFirst.size(); i-- > 0;) {
        const WindowCookies& k = cookies[i];
        auto attributes = adopt(xcb_get_window_attributes_reply(c, k.attributes, nullptr));
        auto geometry = adopt(xcb_get_geometry_reply(c, k.geometry, nullptr));
        auto netState = adopt(xcb_get_property_reply(c, k.netState, nullptr));
        auto wmState = adopt(xcb_get_property_reply(c, k.wmState, nullptr));
        auto type = adopt(xcb_get_property_reply(c, k.type, nullptr));

        StackedWindow w;
        w.id = bottomFirst[i];
        w.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const std::vector<quint32> wmStateValues = values32(wmState.get());
        w.minimized = containsAny(values32(netState.get()), &atoms[kNetWmStateHidden], 1) ||
                      (!wmStateValues.empty() && wmStateValues.front() == kIconicState);
        w.shellOrTool =
            containsAny(values32(type.get()), &atoms[kFirstSkippedType], kSkippedTypeNames.size());
        w.hasRect = geometry && geometry->width > 0 && geometry->height > 0;
        topFirst.append(w);
    }
    return topFirst;
}

std::optional<bool> x11WindowIsOnTop(xcb_connection_t* c, quint32 window,
                                     const BelongsToProcess& belongsToProcess) {
    auto geometry = adopt(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    const std::optional<QList<StackedWindow>> stack = readX11StackingList(c, geometry->root);
    if (!stack) {
        return std::nullopt;
    }
    return isOnTopOfStack(window, *stack, belongsToProcess);
}

}  // namespace vf::host
