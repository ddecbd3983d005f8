// tray_owner X Y WIDTH HEIGHT
// A system tray for tests: maps a grey panel (override-redirect) at X, Y of WIDTH x HEIGHT, takes
// the _NET_SYSTEM_TRAY_S<screen> selection with it, announces it with the MANAGER message and prints
// "ready 0x<panel>". Each icon that asks to dock (SYSTEM_TRAY_REQUEST_DOCK) is embedded as XEmbed
// says, HEIGHT x HEIGHT, one after the other from the panel's left edge, and reported as
// "docked 0x<icon> X Y W H" in root coordinates; "undocked 0x<icon>" when it goes. Runs until
// "quit" or the end of standard input.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
xcb_connection_t* c;

xcb_atom_t atom(const std::string& name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void clientMessage(xcb_window_t destination, xcb_window_t window, xcb_atom_t type, std::uint32_t mask,
                   std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    int i = 0;
    for (std::uint32_t value : data) message.data.data32[i++] = value;
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&message));
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: tray_owner X Y WIDTH HEIGHT\n");
        return 2;
    }
    const auto x = static_cast<std::int16_t>(std::atoi(argv[1]));
    const auto y = static_cast<std::int16_t>(std::atoi(argv[2]));
    const auto width = static_cast<std::uint16_t>(std::atoi(argv[3]));
    const auto height = static_cast<std::uint16_t>(std::atoi(argv[4]));

    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    const xcb_window_t panel = xcb_generate_id(c);
    const std::uint32_t values[] = {0x808080, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, screen->root, x, y, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const std::uint32_t horizontal = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL, 32, 1,
                        &horizontal);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 32, 1,
                        &screen->root_visual);
    xcb_map_window(c, panel);

    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    xcb_set_selection_owner(c, panel, selection, XCB_CURRENT_TIME);
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner == panel;
    std::free(owner);
    if (!owned) {
        std::fprintf(stderr, "tray_owner: another tray owns the selection\n");
        return 1;
    }
    clientMessage(screen->root, screen->root, atom("MANAGER"), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                  {XCB_CURRENT_TIME, selection, panel, 0, 0});
    const xcb_atom_t opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t xembed = atom("_XEMBED");
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready 0x%x\n", panel);
    std::fflush(stdout);

    std::vector<xcb_window_t> icons;
    std::string input;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // SYSTEM_TRAY_REQUEST_DOCK = 0, the icon's window in data[2].
                if (message->type == opcode && message->data.data32[1] == 0) {
                    const xcb_window_t icon = message->data.data32[2];
                    // An icon may ask again (when it sees the MANAGER message): it keeps its place.
                    auto known = std::find(icons.begin(), icons.end(), icon);
                    if (known == icons.end()) known = icons.insert(icons.end(), icon);
                    const auto slot = static_cast<std::int16_t>((known - icons.begin()) * height);
                    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, icon, XCB_CW_EVENT_MASK, &structure);
                    xcb_reparent_window(c, icon, panel, slot, 0);
                    const std::uint32_t geometry[] = {static_cast<std::uint32_t>(slot), 0, height, height};
                    xcb_configure_window(c, icon,
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                             XCB_CONFIG_WINDOW_HEIGHT,
                                         geometry);
                    xcb_map_window(c, icon);
                    // XEMBED_EMBEDDED_NOTIFY = 0, the embedder in data[3], protocol version 0.
                    clientMessage(icon, icon, xembed, XCB_EVENT_MASK_NO_EVENT, {XCB_CURRENT_TIME, 0, 0, panel, 0});
                    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                    std::printf("docked 0x%x %d %d %d %d\n", icon, x + slot, int(y), int(height), int(height));
                    std::fflush(stdout);
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                for (auto it = icons.begin(); it != icons.end(); ++it) {
                    if (*it != destroyed->window) continue;
                    icons.erase(it);
                    std::printf("undocked 0x%x\n", destroyed->window);
                    std::fflush(stdout);
                    break;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) return 1;
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) return 0;
            input.append(buffer, static_cast<std::size_t>(n));
            if (input.find("quit\n") != std::string::npos) return 0;
        }
    }
}
