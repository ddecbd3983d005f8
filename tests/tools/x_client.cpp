// x_client WIDTH HEIGHT X Y RRGGBB [TITLE [CLASS [dock]]]
// Maps one window filled with a colour (WM_CLASS "x_client", CLASS or "XClient"; with "dock" a panel,
// of the dock type and reserving the screen's bottom edge from its top down), prints
// "ready 0x<window id>" once it is painted, then reads commands from standard input ("color RRGGBB",
// "title TEXT", "animate MS": repaint every MS milliseconds, alternating with the inverted colour,
// 0 stops; "pattern": paint smooth colour gradients instead of the colour, repainted unchanged when
// animated; "checker N": paint a black-and-white checkerboard of N-pixel squares instead, inverted
// in turn when animated; "move X Y": ask to be moved there and print "moved" once configured;
// "popup X Y W H": map an override-redirect window of the colour without WM_CLASS, as menus are;
// "fixed": size hints that allow only the present size; "maximize": ask the window manager to
// maximize the window; both print "done"; "grabkey KEYCODE MODIFIERS": grab that key with those
// modifier bits on the root window, printing "grabbed" or "grab failed") until "quit" or end of
// input. Each button pressed in the window is reported as
// "press BUTTON ROOT_X ROOT_Y".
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
xcb_window_t window;
xcb_gcontext_t gc;
std::uint32_t colour;
std::uint16_t width, height;
int animateMs = 0;
bool inverted = false;
bool patterned = false;
int checkerSquare = 0;
bool moving = false;

// Puts the picture of `pixel` (0xRRGGBB of each x, y), in bands of rows that fit one request.
template <class Pixel>
void putPicture(Pixel pixel) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int band = std::max(1, static_cast<int>(maxBytes / (std::size_t(width) * 4)));
    std::vector<std::uint32_t> pixels;
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        pixels.resize(std::size_t(width) * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = pixel(x, top + y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, width, static_cast<std::uint16_t>(rows), 0,
                      static_cast<std::int16_t>(top), 0, xcb_setup_roots_iterator(setup).data->root_depth,
                      static_cast<std::uint32_t>(pixels.size() * 4), reinterpret_cast<const std::uint8_t*>(pixels.data()));
    }
}

// Gradients in every channel, so that a picture of the window shows where each part of it went.
void paintPattern() {
    putPicture([](int x, int y) {
        const double u = double(x) / std::max(1, width - 1), v = double(y) / std::max(1, height - 1);
        const auto b = std::uint32_t(40 + 180 * u), g = std::uint32_t(30 + 190 * v), r = std::uint32_t(60 + 150 * (1 - u) * v);
        return r << 16 | g << 8 | b;
    });
}

void paintCheckerboard() {
    putPicture([](int x, int y) {
        const bool white = ((x / checkerSquare + y / checkerSquare) % 2 == 0) != inverted;
        return white ? std::uint32_t(0xFFFFFF) : std::uint32_t(0);
    });
}

void paint() {
    if (checkerSquare > 0) {
        paintCheckerboard();
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return;
    }
    if (patterned) {
        paintPattern();
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return;
    }
    const std::uint32_t value = inverted ? (~colour & 0xFFFFFF) : colour;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &value);
    const xcb_rectangle_t all{0, 0, width, height};
    xcb_poly_fill_rectangle(c, window, gc, 1, &all);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip: painted
}

void setTitle(const std::string& title) {
    const char name[] = "_NET_WM_NAME";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const char utf8[] = "UTF8_STRING";
    auto* type = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof utf8 - 1, utf8), nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.data());
    if (atom && type)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom->atom, type->atom, 8, title.size(), title.data());
    free(atom);
    free(type);
    xcb_flush(c);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: x_client WIDTH HEIGHT X Y RRGGBB [TITLE [CLASS [dock]]]\n");
        return 2;
    }
    width = static_cast<std::uint16_t>(std::atoi(argv[1]));
    height = static_cast<std::uint16_t>(std::atoi(argv[2]));
    const auto x = static_cast<std::int16_t>(std::atoi(argv[3]));
    const auto y = static_cast<std::int16_t>(std::atoi(argv[4]));
    colour = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 16));

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    const std::uint32_t values[] = {colour, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Ask the window manager to keep the requested position (WM_NORMAL_HINTS, USPosition | PPosition).
    std::uint32_t hints[18] = {};
    hints[0] = 1 | 4;
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    std::string wmClass = "x_client";
    wmClass += '\0';
    wmClass += argc > 7 ? argv[7] : "XClient";
    wmClass += '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.size(), wmClass.data());
    setTitle(argc > 6 ? argv[6] : "x_client");
    // A panel: of the dock type, reserving the screen's bottom strip beneath it.
    if (argc > 8 && std::strcmp(argv[8], "dock") == 0) {
        auto intern = [](const char* name) {
            auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
            const xcb_atom_t atom = reply ? reply->atom : 0;
            free(reply);
            return atom;
        };
        const xcb_atom_t dock = intern("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        const std::uint32_t strut[12] = {0, 0, 0, std::uint32_t(screen->height_in_pixels - y), 0, 0, 0, 0, 0, 0,
                                         std::uint32_t(x), std::uint32_t(x + width - 1)};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
    }
    gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &colour);
    xcb_map_window(c, window);
    xcb_flush(c);

    bool announced = false;
    std::string input;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                std::printf("press %d %d %d\n", press->detail, press->root_x, press->root_y);
                std::fflush(stdout);
            }
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && moving) {
                moving = false;
                std::printf("moved\n");
                std::fflush(stdout);
            }
            if ((event->response_type & 0x7f) == XCB_EXPOSE) {
                paint();
                if (!announced) {
                    std::printf("ready 0x%x\n", window);
                    std::fflush(stdout);
                    announced = true;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) return 1;
        const int ready = ::poll(fds, 2, animateMs > 0 ? animateMs : -1);
        if (ready < 0) continue;
        if (ready == 0) {
            inverted = !inverted;
            paint();
            continue;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) return 0;
            input.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (line == "quit") return 0;
                if (line.rfind("color ", 0) == 0) {
                    colour = static_cast<std::uint32_t>(std::strtoul(line.c_str() + 6, nullptr, 16));
                    paint();
                    std::printf("painted\n");
                    std::fflush(stdout);
                } else if (line == "pattern") {
                    patterned = true;
                    paint();
                    std::printf("painted\n");
                    std::fflush(stdout);
                } else if (line.rfind("checker ", 0) == 0) {
                    checkerSquare = std::max(1, std::atoi(line.c_str() + 8));
                    paint();
                    std::printf("painted\n");
                    std::fflush(stdout);
                } else if (line.rfind("move ", 0) == 0) {
                    int mx = 0, my = 0;
                    std::sscanf(line.c_str() + 5, "%d %d", &mx, &my);
                    const std::uint32_t position[] = {static_cast<std::uint32_t>(mx), static_cast<std::uint32_t>(my)};
                    moving = true;
                    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
                    xcb_flush(c);
                } else if (line.rfind("animate ", 0) == 0) {
                    animateMs = std::atoi(line.c_str() + 8);
                    inverted = false;
                    paint();
                } else if (line.rfind("popup ", 0) == 0) {
                    int px = 0, py = 0, pw = 1, ph = 1;
                    std::sscanf(line.c_str() + 6, "%d %d %d %d", &px, &py, &pw, &ph);
                    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
                    const xcb_window_t popup = xcb_generate_id(c);
                    const std::uint32_t popupValues[] = {colour, 1};
                    xcb_create_window(c, XCB_COPY_FROM_PARENT, popup, root->root, static_cast<std::int16_t>(px),
                                      static_cast<std::int16_t>(py), static_cast<std::uint16_t>(pw),
                                      static_cast<std::uint16_t>(ph), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                      root->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, popupValues);
                    xcb_map_window(c, popup);
                    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                    std::printf("popup 0x%x\n", popup);
                    std::fflush(stdout);
                } else if (line == "fixed") {
                    std::uint32_t hints[18] = {};
                    hints[0] = 1 | 4 | 16 | 32; // USPosition, PPosition, PMinSize, PMaxSize
                    hints[5] = hints[7] = width;
                    hints[6] = hints[8] = height;
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
                    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                    std::printf("done\n");
                    std::fflush(stdout);
                } else if (line == "maximize") {
                    auto intern = [](const char* name) {
                        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
                        const xcb_atom_t atom = reply ? reply->atom : 0;
                        free(reply);
                        return atom;
                    };
                    xcb_client_message_event_t message{};
                    message.response_type = XCB_CLIENT_MESSAGE;
                    message.format = 32;
                    message.window = window;
                    message.type = intern("_NET_WM_STATE");
                    message.data.data32[0] = 1; // add
                    message.data.data32[1] = intern("_NET_WM_STATE_MAXIMIZED_VERT");
                    message.data.data32[2] = intern("_NET_WM_STATE_MAXIMIZED_HORZ");
                    message.data.data32[3] = 1;
                    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
                    xcb_send_event(c, 0, root->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                   reinterpret_cast<const char*>(&message));
                    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                    std::printf("done\n");
                    std::fflush(stdout);
                } else if (line.rfind("grabkey ", 0) == 0) {
                    unsigned keycode = 0, modifiers = 0;
                    std::sscanf(line.c_str() + 8, "%u %u", &keycode, &modifiers);
                    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
                    xcb_generic_error_t* error = xcb_request_check(
                        c, xcb_grab_key_checked(c, 1, root->root, static_cast<std::uint16_t>(modifiers),
                                                static_cast<xcb_keycode_t>(keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                    std::printf(error ? "grab failed\n" : "grabbed\n");
                    std::fflush(stdout);
                    free(error);
                } else if (line.rfind("title ", 0) == 0) {
                    setTitle(line.substr(6));
                }
            }
        }
    }
}
