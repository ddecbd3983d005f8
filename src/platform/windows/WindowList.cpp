#include "WindowList.h"

#include "XProperties.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/display/XConnection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace orvessa {
namespace {
bool contains(const std::vector<std::uint32_t>& list, std::uint32_t value) {
    return value != 0 && std::find(list.begin(), list.end(), value) != list.end();
}

WindowID findClient(xcb_connection_t* c, std::uint32_t wmState, WindowID window, int depth) {
    if (depth > 3) return 0;
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<PropertyRequest> states;
    states.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) states.emplace_back(c, children[i], wmState, wmState);
    WindowID found = 0;
    for (int i = 0; i < count; ++i)
        if (!found && states[static_cast<std::size_t>(i)].cardinals()) found = children[i];
    states.clear();
    for (int i = count - 1; !found && i >= 0; --i) found = findClient(c, wmState, children[i], depth + 1);
    return found;
}
} // namespace

WindowID WindowList::clientOf(xcb_connection_t* c, XAtoms& atoms, WindowID rootChild, bool overrideRedirect) {
    if (overrideRedirect) return rootChild;
    const std::uint32_t wmState = atoms["WM_STATE"];
    if (PropertyRequest(c, rootChild, wmState, wmState).cardinals()) return rootChild;
    return findClient(c, wmState, rootChild, 1);
}

int WindowList::layerOf(XAtoms& atoms, const std::vector<std::uint32_t>& types, const std::vector<std::uint32_t>& states,
                        bool overrideRedirect) {
    if (overrideRedirect) return 1000;
    if (contains(states, atoms["_NET_WM_STATE_ABOVE"])) return 3;
    if (types.empty()) return 0;
    for (auto type : types) {
        for (const char* normal : {"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                                   "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR"})
            if (type == atoms[normal]) return 0;
        if (type == atoms["_NET_WM_WINDOW_TYPE_DESKTOP"]) return -2147483623; // below everything
        if (type == atoms["_NET_WM_WINDOW_TYPE_DOCK"]) return 20;
        if (type == atoms["_NET_WM_WINDOW_TYPE_NOTIFICATION"]) return 23;
        if (type == atoms["_NET_WM_WINDOW_TYPE_TOOLTIP"]) return 25;
        if (type == atoms["_NET_WM_WINDOW_TYPE_SPLASH"]) return 21;
    }
    return 101; // menus, popups, combo boxes, drag icons and unknown types
}

std::vector<WindowInfo> WindowList::current(xcb_connection_t* c, std::uint32_t root, XAtoms& atoms,
                                            const AppIdentity& identity, const CoordinateSpaces& spaces,
                                            bool onScreenOnly) {
    atoms.prefetch({"UTF8_STRING", "WM_STATE", "_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP", "_NET_WM_DESKTOP",
                    "_NET_WM_NAME", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
                    "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS"});
    const std::uint32_t utf8 = atoms["UTF8_STRING"];
    PropertyRequest stackingRequest(c, root, atoms["_NET_CLIENT_LIST_STACKING"], XCB_ATOM_WINDOW);
    PropertyRequest desktopRequest(c, root, atoms["_NET_CURRENT_DESKTOP"], XCB_ATOM_CARDINAL);
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    const auto managed = stackingRequest.cardinals().value_or(std::vector<std::uint32_t>{});
    const auto currentDesktop = desktopRequest.cardinals();
    if (!tree) return {};

    // Root children front to back, with their attributes.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    for (int i = count - 1; i >= 0; --i) attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));

    struct Candidate {
        WindowID frame, client;
        bool mapped, overrideRedirect;
    };
    std::vector<Candidate> candidates;
    std::set<WindowID> seenClients;
    for (int i = count - 1, k = 0; i >= 0; --i, ++k) {
        auto attributes = own(xcb_get_window_attributes_reply(c, attributeCookies[static_cast<std::size_t>(k)], nullptr));
        if (!attributes || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
        const bool mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool overrideRedirect = attributes->override_redirect;
        const WindowID client = clientOf(c, atoms, children[i], overrideRedirect);
        if (!client || (!overrideRedirect && !contains(managed, client))) continue;
        candidates.push_back({children[i], client, mapped, overrideRedirect});
        seenClients.insert(client);
    }
    // Managed clients without a frame among the root children come last, off screen.
    for (auto it = managed.rbegin(); it != managed.rend(); ++it)
        if (!seenClients.contains(*it)) candidates.push_back({*it, *it, false, false});

    struct Pending {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        PropertyRequest netName, name, desktop, state, type, frameExtents, gtkExtents;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Pending> pending;
    pending.reserve(candidates.size());
    std::vector<std::uint32_t> clients;
    for (const auto& candidate : candidates) {
        const WindowID w = candidate.client;
        clients.push_back(w);
        pending.push_back(Pending{xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0),
                                  PropertyRequest(c, w, atoms["_NET_WM_NAME"], utf8),
                                  PropertyRequest(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING),
                                  PropertyRequest(c, w, atoms["_NET_WM_DESKTOP"], XCB_ATOM_CARDINAL),
                                  PropertyRequest(c, w, atoms["_NET_WM_STATE"], XCB_ATOM_ATOM),
                                  PropertyRequest(c, w, atoms["_NET_WM_WINDOW_TYPE"], XCB_ATOM_ATOM),
                                  PropertyRequest(c, w, atoms["_NET_FRAME_EXTENTS"], XCB_ATOM_CARDINAL),
                                  PropertyRequest(c, w, atoms["_GTK_FRAME_EXTENTS"], XCB_ATOM_CARDINAL),
                                  xcb_get_window_attributes(c, w)});
    }
    const auto applications = identity.resolve(c, atoms, clients);

    std::vector<WindowInfo> windows;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        auto& p = pending[i];
        auto geometry = own(xcb_get_geometry_reply(c, p.geometry, nullptr));
        auto origin = own(xcb_translate_coordinates_reply(c, p.origin, nullptr));
        auto attributes = own(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        auto netName = p.netName.text();
        auto name = p.name.text(true);
        const auto desktop = p.desktop.cardinals();
        const auto states = p.state.cardinals().value_or(std::vector<std::uint32_t>{});
        const auto types = p.type.cardinals().value_or(std::vector<std::uint32_t>{});
        const auto frame = p.frameExtents.cardinals();
        const auto gtk = p.gtkExtents.cardinals();
        if (!geometry || !origin || !attributes) continue; // gone meanwhile

        WindowInfo info;
        info.windowID = candidates[i].client;
        info.frameID = candidates[i].frame;
        double x = origin->dst_x, y = origin->dst_y, w = geometry->width, h = geometry->height;
        if (frame && frame->size() == 4) { // left, right, top, bottom
            x -= (*frame)[0], y -= (*frame)[2];
            w += (*frame)[0] + (*frame)[1], h += (*frame)[2] + (*frame)[3];
        }
        if (gtk && gtk->size() == 4) {
            x += (*gtk)[0], y += (*gtk)[2];
            w = std::max(0.0, w - (*gtk)[0] - (*gtk)[1]), h = std::max(0.0, h - (*gtk)[2] - (*gtk)[3]);
        }
        info.bounds = spaces.toG(RectR(x, y, w, h));
        info.layer = layerOf(atoms, types, states, candidates[i].overrideRedirect);
        info.ownerPID = applications[i].pid;
        info.ownerApplicationID = applications[i].id;
        info.ownerName = applications[i].ownerName;
        info.isOwn = applications[i].isOwn;
        if (netName) info.title = *netName, info.hasTitle = true;
        else if (name) info.title = *name, info.hasTitle = true;
        const bool onCurrentDesktop = !desktop || desktop->empty() || !currentDesktop || currentDesktop->empty() ||
                                      (*desktop)[0] == 0xFFFFFFFF || (*desktop)[0] == (*currentDesktop)[0];
        info.isOnScreen = candidates[i].mapped && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                          !contains(states, atoms["_NET_WM_STATE_HIDDEN"]) && onCurrentDesktop;
        if (onScreenOnly && !info.isOnScreen) continue;
        windows.push_back(std::move(info));
    }
    return windows;
}

} // namespace orvessa
