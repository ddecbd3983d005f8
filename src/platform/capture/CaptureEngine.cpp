#include "CaptureEngine.h"

#include "WindowPictures.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/HostClock.h"
#include "platform/foundation/Log.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XProperties.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

namespace orvessa {
namespace {

// Takes an X error, returns its text and frees it.
std::string takeError(xcb_generic_error_t* error) {
    std::string text = xErrorText(error);
    std::free(error);
    return text;
}

const Log& captureLog() {
    static const Log log("com.tevandel.Orvessa", "ScreenCapture");
    return log;
}

bool present(xcb_connection_t* c, xcb_extension_t* extension) {
    const auto* data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

// One shared-memory segment attached to the server: memfd-backed where MIT-SHM 1.2 takes file
// descriptors, else System V, removed right after the attach so nothing outlives us.
class ShmSegment {
public:
    explicit ShmSegment(xcb_connection_t* c, bool fdPassing) : c_(c), fdPassing_(fdPassing) {}
    ~ShmSegment() { release(); }
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    std::uint8_t* data() const { return data_; }
    xcb_shm_seg_t id() const { return seg_; }

    std::optional<std::string> ensure(std::size_t size) {
        if (size <= size_ && data_) return std::nullopt;
        release();
        std::string error;
        if (fdPassing_ && attachMemfd(size, &error)) return std::nullopt;
        if (attachSysV(size, &error)) return std::nullopt;
        return "MIT-SHM refused: " + error;
    }

private:
    bool attachMemfd(std::size_t size, std::string* error) {
        const int fd = memfd_create("orvessa-capture", MFD_CLOEXEC);
        if (fd < 0) return *error = "memfd_create failed", false;
        void* p = MAP_FAILED;
        if (ftruncate(fd, static_cast<off_t>(size)) == 0) p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return *error = "mmap failed", false;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(c_);
        // xcb sends and closes the descriptor.
        if (auto* e = xcb_request_check(c_, xcb_shm_attach_fd_checked(c_, seg, fd, 0))) {
            *error = takeError(e);
            munmap(p, size);
            return false;
        }
        data_ = static_cast<std::uint8_t*>(p), size_ = size, seg_ = seg, mapped_ = true;
        return true;
    }

    bool attachSysV(std::size_t size, std::string* error) {
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) return *error = "shmget failed", false;
        void* p = shmat(id, nullptr, 0);
        if (p == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return *error = "shmat failed", false;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(c_);
        auto* e = xcb_request_check(c_, xcb_shm_attach_checked(c_, seg, static_cast<std::uint32_t>(id), 0));
        shmctl(id, IPC_RMID, nullptr);
        if (e) {
            *error = takeError(e);
            shmdt(p);
            return false;
        }
        data_ = static_cast<std::uint8_t*>(p), size_ = size, seg_ = seg, mapped_ = false;
        return true;
    }

    void release() {
        if (!data_) return;
        xcb_shm_detach(c_, seg_);
        xcb_flush(c_);
        if (mapped_) munmap(data_, size_);
        else shmdt(data_);
        data_ = nullptr, size_ = 0, seg_ = 0;
    }

    xcb_connection_t* c_;
    bool fdPassing_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    xcb_shm_seg_t seg_ = 0;
    bool mapped_ = false;
};

// A root child as the last refresh saw it, bottom to top.
struct RootChild {
    xcb_window_t id = 0;
    PixelRect rect;          // outer rectangle, border included
    int border = 0;
    std::uint8_t depth = 24;
    bool mapped = false;
    bool overrideRedirect = false;
    // The application behind it, once its client window is known.
    bool resolved = false;
    std::chrono::steady_clock::time_point firstSeen;
    xcb_window_t client = 0;
    std::string applicationID;
    pid_t pid = 0;
    bool isOwn = false;
};

struct Cursor {
    std::vector<std::uint32_t> pixels; // premultiplied ARGB
    int width = 0, height = 0, xhot = 0, yhot = 0;
    bool valid = false;
};

constexpr auto clientResolutionGrace = std::chrono::seconds(2);
constexpr int probeOffset = 16384;

// Pixels of the picture that a left-out window paints: a rectangle, and which of its pixels (all
// when `painted` is empty); while repairing, what lies beneath them.
struct Repair {
    PixelRect rect;
    std::vector<std::uint8_t> painted;
    std::vector<std::uint32_t> beneath;
};

// A left-out window's painted pixels as last read, with what they were read for; its damage
// object says when it is drawn on.
struct PaintedPixels {
    bool valid = false;
    PixelRect rect, visible;
    bool blended = false;
    std::vector<Repair> repairs;
    xcb_damage_damage_t damage = 0;
};

// Opaque or premultiplied-alpha rows into a BGRA picture.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t a = src >> 24;
    if (a == 255) return src;
    if (src == 0) return dst;
    const std::uint32_t inv = 255 - a;
    // Two channels at once, each in a lane of 16 bits: the one beneath times inv / 255 (rounded),
    // plus the painted one, at most 255.
    auto lanes = [inv](std::uint32_t s, std::uint32_t d) {
        std::uint32_t t = d * inv + 0x800080u;
        t = ((t + ((t >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
        t += s;
        t |= ((t & 0x1000100u) >> 8) * 0xFF;
        return t & 0xFF00FFu;
    };
    return 0xFF000000u | lanes(src & 0xFF00FFu, dst & 0xFF00FFu) | lanes((src >> 8) & 0xFFu, (dst >> 8) & 0xFFu) << 8;
}

// over() along a row, without its shortcuts, so that the compiler does several pixels at once;
// `in` is premultiplied (no colour above its alpha).
void overRow(const std::uint32_t* __restrict in, std::uint32_t* __restrict out, int count) {
    for (int x = 0; x < count; ++x) {
        const std::uint32_t s = in[x], d = out[x];
        const std::uint32_t inv = 255 - (s >> 24);
        std::uint32_t rb = (d & 0xFF00FFu) * inv + 0x800080u;
        rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
        std::uint32_t g = (d & 0xFF00u) * inv + 0x8000u;
        g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
        out[x] = (s + (rb | g)) | 0xFF000000u;
    }
}
} // namespace

struct CaptureEngine::State {
    std::unique_ptr<XConnection> connection;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    XAtoms atoms{nullptr};
    bool hasComposite = false, hasShape = false;
    std::uint8_t damageEvent = 0, xfixesEvent = 0;
    xcb_damage_damage_t damage = 0;
    xcb_atom_t compositorSelection = XCB_ATOM_NONE; // _NET_WM_CM_S<screen>
    xcb_xfixes_region_t damageRegion = 0;
    std::unique_ptr<ShmSegment> grabSegment, pixmapSegment;

    ContentFilter filter;
    StreamConfiguration configuration;
    PixelRect source;  // the output's place on the root, unclamped
    PixelRect visible; // the part of it on its display
    std::vector<PixelBufferRef> pool;

    bool damaged = true, windowsDirty = true, cursorDirty = true, redirected = false, recomposeFailureLogged = false;
    bool rootFallback = false, degraded = false;
    bool compositorActive = false;
    xcb_window_t compositor = XCB_NONE; // the owner of the compositing manager's selection
    // What that compositing manager paints where no window lies, once seen (compositorDesktop).
    xcb_window_t desktopColourOf = XCB_NONE;
    std::uint32_t desktopColour = 0;
    bool desktopHidden = false; // no point showed it; looked for again once windows change
    PixelRect displayRect; // the captured display on the root
    std::string redirectError;
    std::vector<RootChild> children;
    std::map<xcb_window_t, PaintedPixels> painted;
    xcb_window_t probe = 0;             // shows the root's background (backgroundProbe)
    PixelRect probeRect;
    std::vector<xcb_window_t> lastLeftOut;
    std::uint64_t lastPictures = ~std::uint64_t(0); // WindowPictures' serial at the last frame
    Cursor cursor;
    int pointerX = -1, pointerY = -1;
    bool pointerOnScreen = false;

    explicit State(std::unique_ptr<XConnection> conn)
        : connection(std::move(conn)), c(connection->get()), root(connection->root()), atoms(c) {}

    ~State() {
        destroyProbe();
        if (redirected) xcb_composite_unredirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        grabSegment.reset();
        pixmapSegment.reset();
        if (damage) xcb_damage_destroy(c, damage);
        if (damageRegion) xcb_xfixes_destroy_region(c, damageRegion);
        xcb_flush(c);
    }

    void drainEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                if (notify->drawable == root) damaged = true;
                else if (auto it = painted.find(notify->drawable); it != painted.end()) it->second.valid = false;
            }
            else if (type == xfixesEvent + XCB_XFIXES_CURSOR_NOTIFY) cursorDirty = true;
            else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY ||
                     type == XCB_CREATE_NOTIFY || type == XCB_DESTROY_NOTIFY || type == XCB_REPARENT_NOTIFY ||
                     type == XCB_CIRCULATE_NOTIFY || type == XCB_GRAVITY_NOTIFY)
                windowsDirty = true;
            std::free(event);
        }
    }

    void refreshChildren() {
        windowsDirty = false;
        desktopHidden = false;
        // A compositing manager blends windows with alpha: then only their opaque parts paint.
        auto owner = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, compositorSelection), nullptr));
        compositor = owner ? owner->owner : XCB_NONE;
        compositorActive = compositor != XCB_NONE;
        auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) return;
        const xcb_window_t* ids = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
        for (int i = 0; i < count; ++i) cookies.emplace_back(xcb_get_window_attributes(c, ids[i]), xcb_get_geometry(c, ids[i]));
        std::map<xcb_window_t, RootChild> previous;
        for (auto& child : children) previous.emplace(child.id, std::move(child));
        children.clear();
        const auto now = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            auto attributes = own(xcb_get_window_attributes_reply(c, cookies[static_cast<std::size_t>(i)].first, nullptr));
            auto geometry = own(xcb_get_geometry_reply(c, cookies[static_cast<std::size_t>(i)].second, nullptr));
            if (!attributes || !geometry || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
            RootChild child;
            if (auto it = previous.find(ids[i]); it != previous.end()) child = std::move(it->second);
            else child.firstSeen = now;
            child.id = ids[i];
            child.border = geometry->border_width;
            child.rect = {geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                          geometry->height + 2 * geometry->border_width};
            child.depth = geometry->depth;
            child.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            child.overrideRedirect = attributes->override_redirect;
            children.push_back(std::move(child));
        }
    }

    // Finds the client and application of mapped children not known yet. A frame whose client is
    // not marked yet (the window manager sets WM_STATE a moment after reparenting) is asked again
    // at the next frames for a while.
    void resolveChildren() {
        const auto now = std::chrono::steady_clock::now();
        for (auto& child : children) {
            if (child.resolved || !child.mapped || now - child.firstSeen > clientResolutionGrace) continue;
            child.client = WindowList::clientOf(c, atoms, child.id, child.overrideRedirect);
            if (!child.client) continue;
            const auto app = AppIdentity::shared().resolve(c, atoms, {child.client});
            child.applicationID = app.front().id;
            child.pid = app.front().pid;
            child.isOwn = app.front().isOwn;
            child.resolved = true;
        }
    }

    // The root children left out of the picture now, bottom to top.
    std::vector<xcb_window_t> leftOutChildren() {
        std::vector<std::size_t> needTitles;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].mapped && children[i].resolved && filter.needsTitles(children[i].applicationID))
                needTitles.push_back(i);
        std::map<std::size_t, std::string> titles;
        if (!needTitles.empty()) {
            const std::uint32_t netName = atoms["_NET_WM_NAME"], utf8 = atoms["UTF8_STRING"];
            std::vector<std::pair<PropertyRequest, PropertyRequest>> requests;
            for (auto i : needTitles)
                requests.emplace_back(PropertyRequest(c, children[i].client, netName, utf8),
                                      PropertyRequest(c, children[i].client, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
            for (std::size_t k = 0; k < needTitles.size(); ++k) {
                auto title = requests[k].first.text();
                auto plain = requests[k].second.text(true);
                titles[needTitles[k]] = title ? *title : plain.value_or(std::string());
            }
        }
        // A window that names no application (menus and tooltips often carry no WM_CLASS) belongs to
        // the application of its process's other windows.
        std::map<pid_t, std::string> applicationOfProcess;
        for (const auto& child : children)
            if (child.resolved && child.pid > 0 && !child.applicationID.empty())
                applicationOfProcess.emplace(child.pid, child.applicationID);
        std::vector<xcb_window_t> out;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const auto& child = children[i];
            if (!child.mapped || !child.resolved) continue;
            std::string applicationID = child.applicationID;
            if (applicationID.empty() && child.pid > 0)
                if (auto it = applicationOfProcess.find(child.pid); it != applicationOfProcess.end()) applicationID = it->second;
            const FilteredWindow window{child.client, applicationID, child.isOwn, titles[i]};
            if (filter.leavesOut(window)) out.push_back(child.id);
        }
        return out;
    }

    bool damageInSource() {
        if (!damaged) return false;
        damaged = false;
        xcb_damage_subtract(c, damage, XCB_NONE, damageRegion);
        auto region = own(xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, damageRegion), nullptr));
        if (!region) return true;
        const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(region.get());
        const int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
        for (int i = 0; i < count; ++i)
            if (PixelRect{rects[i].x, rects[i].y, rects[i].width, rects[i].height}.intersects(visible)) return true;
        return false;
    }

    PixelRect cursorRect(int x, int y) const {
        return {x - cursor.xhot, y - cursor.yhot, std::max(cursor.width, 1), std::max(cursor.height, 1)};
    }

    // Whether the cursor moved or changed where the picture shows it.
    bool cursorChanged() {
        if (!configuration.showsCursor) return false;
        bool changed = false;
        const PixelRect before = cursorRect(pointerX, pointerY);
        const bool wasOnScreen = pointerOnScreen;
        if (cursorDirty) {
            cursorDirty = false;
            fetchCursorImage();
            changed = wasOnScreen && before.intersects(visible);
        }
        auto pointer = own(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
        if (!pointer) return changed;
        const bool onScreen = pointer->same_screen;
        if (onScreen != wasOnScreen || pointer->root_x != pointerX || pointer->root_y != pointerY) {
            pointerX = pointer->root_x, pointerY = pointer->root_y, pointerOnScreen = onScreen;
            changed = changed || (wasOnScreen && before.intersects(visible)) ||
                      (onScreen && cursorRect(pointerX, pointerY).intersects(visible));
        }
        return changed;
    }

    void fetchCursorImage() {
        auto image = own(xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
        if (!image) return;
        cursor.width = image->width, cursor.height = image->height;
        cursor.xhot = image->xhot, cursor.yhot = image->yhot;
        const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
        cursor.pixels.assign(pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(image.get()));
        cursor.valid = cursor.pixels.size() == static_cast<std::size_t>(cursor.width) * cursor.height;
    }

    PixelBufferRef freeBuffer() {
        const int w = configuration.width, h = configuration.height;
        const auto depth = static_cast<std::size_t>(std::max(1, configuration.queueDepth));
        for (auto& buffer : pool) {
            if (buffer.use_count() != 1) continue;
            if (buffer->width() != w || buffer->height() != h) buffer = PixelBuffer::create(w, h, PixelFormat::bgra);
            return buffer;
        }
        if (pool.size() >= depth) return nullptr;
        pool.push_back(PixelBuffer::create(w, h, PixelFormat::bgra));
        return pool.back();
    }

    std::optional<std::string> compose(PixelBuffer& frame, const std::vector<xcb_window_t>& leftOut) {
        if (visible != source) { // the part beyond the display is black
            for (int y = 0; y < frame.height(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(frame.baseAddress() + static_cast<std::size_t>(y) * frame.bytesPerRow());
                std::fill(row, row + frame.width(), 0xFF000000u);
            }
        }
        if (!visible.isEmpty()) {
            if (auto error = grabRoot(frame)) return error;
            recompose(frame, leftOut);
        }
        if (configuration.showsCursor) drawCursor(frame);
        return std::nullopt;
    }

    std::optional<std::string> grabInto(ShmSegment& segment, xcb_drawable_t drawable, const PixelRect& r) {
        if (auto error = segment.ensure(static_cast<std::size_t>(r.width) * r.height * 4)) return error;
        xcb_generic_error_t* error = nullptr;
        auto reply = own(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, drawable, static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                              static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(r.height), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id(), 0),
            &error));
        if (!reply) return takeError(error);
        return std::nullopt;
    }

    std::optional<std::string> grabRoot(PixelBuffer& frame) {
        if (auto error = grabInto(*grabSegment, root, visible)) return error;
        const auto* src = reinterpret_cast<const std::uint32_t*>(grabSegment->data());
        const int dx = visible.x - source.x, dy = visible.y - source.y;
        for (int y = 0; y < visible.height; ++y) {
            const std::uint32_t* in = src + static_cast<std::size_t>(y) * visible.width;
            auto* out = reinterpret_cast<std::uint32_t*>(frame.baseAddress() +
                                                         static_cast<std::size_t>(y + dy) * frame.bytesPerRow()) + dx;
            for (int x = 0; x < visible.width; ++x) out[x] = in[x] | 0xFF000000u; // X leaves the fourth byte 0
        }
        return std::nullopt;
    }

    // The pixels a left-out window paints inside the picture: its shape's rectangles, and under a
    // compositing manager of a window with alpha only where it is not transparent. Kept until the
    // window moves or is drawn on.
    const std::vector<Repair>& paintedBy(const RootChild& child) {
        auto& cached = painted[child.id];
        if (cached.valid && cached.rect == child.rect && cached.visible == visible && cached.blended == compositorActive)
            return cached.repairs;
        if (!cached.damage) {
            cached.damage = xcb_generate_id(c);
            xcb_damage_create(c, cached.damage, child.id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }
        cached.valid = false;
        cached.repairs.clear();
        cached.rect = child.rect, cached.visible = visible, cached.blended = compositorActive;
        for (const auto& shape : shapeOf(child))
            if (const auto area = shape.intersection(child.rect).intersection(visible); !area.isEmpty())
                cached.repairs.push_back(Repair{area, {}, {}});
        if (child.depth == 32 && compositorActive && !cached.repairs.empty()) keepOpaqueParts(child, cached.repairs);
        cached.valid = true;
        return cached.repairs;
    }

    // Narrows `repairs` to the pixels of `child` that are not fully transparent.
    void keepOpaqueParts(const RootChild& child, std::vector<Repair>& repairs) {
        const PixelRect box = bounds(repairs);
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        auto named = [&] {
            auto* e = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, child.id, pixmap));
            const bool ok = e == nullptr;
            std::free(e);
            return ok;
        };
        // Pixmaps are named only while the window is redirected (the compositing manager's own
        // redirection does).
        if (!named() && !(redirect() && named())) return; // unreadable: all of its shape counts
        const auto failed = grabInto(*pixmapSegment, pixmap, {box.x - child.rect.x, box.y - child.rect.y, box.width, box.height});
        xcb_free_pixmap(c, pixmap);
        if (failed) return;
        const auto* src = reinterpret_cast<const std::uint32_t*>(pixmapSegment->data());
        for (auto& repair : repairs) {
            repair.painted.assign(std::size_t(repair.rect.width) * repair.rect.height, 0);
            for (int y = 0; y < repair.rect.height; ++y) {
                const std::uint32_t* in = src + std::size_t(repair.rect.y + y - box.y) * box.width + (repair.rect.x - box.x);
                std::uint8_t* out = repair.painted.data() + std::size_t(y) * repair.rect.width;
                for (int x = 0; x < repair.rect.width; ++x) out[x] = (in[x] >> 24) != 0;
            }
        }
        std::erase_if(repairs, [](const Repair& repair) {
            return std::find(repair.painted.begin(), repair.painted.end(), 1) == repair.painted.end();
        });
    }

    static PixelRect bounds(const std::vector<Repair>& repairs) {
        PixelRect box = repairs.front().rect;
        for (const auto& repair : repairs) {
            const PixelRect& a = repair.rect;
            const int right = std::max(box.maxX(), a.maxX()), bottom = std::max(box.maxY(), a.maxY());
            box.x = std::min(box.x, a.x), box.y = std::min(box.y, a.y);
            box.width = right - box.x, box.height = bottom - box.y;
        }
        return box;
    }

    // Repairs the pixels that left-out windows paint with what lies beneath them, and lays the
    // paintings of our windows shown unblended over what lies beneath them; every other pixel stays
    // as the screen shows it.
    void recompose(PixelBuffer& frame, const std::vector<xcb_window_t>& leftOut) {
        const auto drawn = drawnWindows(leftOut);
        if (drawn.empty()) {
            repair(frame, leftOut);
            return;
        }
        std::vector<xcb_window_t> hidden = leftOut;
        for (const auto& [child, picture] : drawn) hidden.push_back(child->id);
        if (!repair(frame, hidden)) return;
        for (const auto& [child, picture] : drawn) layOver(frame, *child, picture, hidden);
    }

    // The mapped windows in the picture, bottom to top, that show a stand-in for a painting held
    // in WindowPictures (the screen cannot blend them). Only where the stand-in can be removed.
    std::vector<std::pair<const RootChild*, WindowPictures::Picture>> drawnWindows(const std::vector<xcb_window_t>& leftOut) {
        std::vector<std::pair<const RootChild*, WindowPictures::Picture>> drawn;
        if (!hasComposite) return drawn;
        for (const auto& child : children) {
            if (!child.mapped || !child.rect.intersects(visible) || std::find(leftOut.begin(), leftOut.end(), child.id) != leftOut.end())
                continue;
            if (auto picture = WindowPictures::shared().picture(child.id); picture && picture->pixels)
                drawn.emplace_back(&child, std::move(*picture));
        }
        return drawn;
    }

    // Lays `child`'s painting over the picture where the window lies, blended by its alpha, except
    // where windows above it (not hidden) cover it.
    void layOver(PixelBuffer& frame, const RootChild& child, const WindowPictures::Picture& picture,
                 const std::vector<xcb_window_t>& hidden) {
        const PixelBuffer& pixels = *picture.pixels;
        const PixelRect inside{child.rect.x + child.border, child.rect.y + child.border, child.rect.width - 2 * child.border,
                               child.rect.height - 2 * child.border};
        const PixelRect place{inside.x + picture.x, inside.y + picture.y, pixels.width(), pixels.height()};
        const PixelRect area = place.intersection(inside).intersection(visible);
        if (area.isEmpty()) return;
        auto row = [&](int y) {
            return reinterpret_cast<std::uint32_t*>(frame.baseAddress() + std::size_t(y - source.y) * frame.bytesPerRow()) - source.x;
        };
        std::vector<std::pair<PixelRect, std::vector<std::uint32_t>>> covered;
        for (auto it = std::find_if(children.begin(), children.end(), [&](const RootChild& c) { return &c == &child; });
             it != children.end(); ++it) {
            if (&*it == &child || !it->mapped || !it->rect.intersects(area) ||
                std::find(hidden.begin(), hidden.end(), it->id) != hidden.end())
                continue;
            for (const auto& part : shapeOf(*it)) {
                const PixelRect r = part.intersection(it->rect).intersection(area);
                if (r.isEmpty()) continue;
                std::vector<std::uint32_t> kept;
                for (int y = r.y; y < r.maxY(); ++y) kept.insert(kept.end(), row(y) + r.x, row(y) + r.maxX());
                covered.emplace_back(r, std::move(kept));
            }
        }
        for (int y = area.y; y < area.maxY(); ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(pixels.baseAddress() + std::size_t(y - place.y) * pixels.bytesPerRow()) -
                             place.x;
            std::uint32_t* out = row(y);
            // Sixteen pixels at a time, passed over where it paints nothing.
            int x = area.x;
            for (; x + 16 <= area.maxX(); x += 16) {
                std::uint64_t words[8];
                std::memcpy(words, in + x, sizeof words);
                std::uint64_t any = 0;
                for (const std::uint64_t word : words) any |= word;
                if (any) overRow(in + x, out + x, 16);
            }
            overRow(in + x, out + x, area.maxX() - x);
        }
        for (const auto& [r, kept] : covered)
            for (int y = r.y; y < r.maxY(); ++y)
                std::copy_n(kept.begin() + std::ptrdiff_t(y - r.y) * r.width, r.width, row(y) + r.x);
    }

    // Repairs the pixels that the `leftOut` windows paint with what lies beneath them. False when
    // they are kept as the screen shows them (the caller asked for the root picture as a fallback).
    bool repair(PixelBuffer& frame, const std::vector<xcb_window_t>& leftOut) {
        std::vector<Repair> repairs;
        for (const auto& child : children)
            if (child.mapped && child.rect.intersects(visible) &&
                std::find(leftOut.begin(), leftOut.end(), child.id) != leftOut.end()) {
                const auto& own = paintedBy(child);
                repairs.insert(repairs.end(), own.begin(), own.end());
            }
        // Windows no longer left out are forgotten (a destroyed window takes its damage object along).
        for (auto it = painted.begin(); it != painted.end();) {
            if (std::find(leftOut.begin(), leftOut.end(), it->first) != leftOut.end()) {
                ++it;
                continue;
            }
            if (it->second.damage &&
                std::any_of(children.begin(), children.end(), [&](const RootChild& child) { return child.id == it->first; }))
                xcb_damage_destroy(c, it->second.damage);
            it = painted.erase(it);
        }
        if (repairs.empty()) {
            destroyProbe();
            if (redirected) {
                xcb_composite_unredirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
                redirected = false;
                for (auto& [window, pixels] : painted) pixels.valid = false; // contents read while redirected
            }
            return true;
        }
        for (auto& repair : repairs) repair.beneath.assign(std::size_t(repair.rect.width) * repair.rect.height, 0xFF000000u);
        if (!repaintBeneath(repairs, leftOut)) {
            if (rootFallback) {
                degraded = true;
                return false;
            }
            for (auto& repair : repairs) std::fill(repair.beneath.begin(), repair.beneath.end(), 0xFF000000u);
        }
        for (const auto& repair : repairs) {
            const PixelRect& r = repair.rect;
            for (int y = 0; y < r.height; ++y) {
                auto* out = reinterpret_cast<std::uint32_t*>(frame.baseAddress() +
                                                             std::size_t(r.y + y - source.y) * frame.bytesPerRow()) + (r.x - source.x);
                const std::size_t row = std::size_t(y) * r.width;
                for (int x = 0; x < r.width; ++x)
                    if (repair.painted.empty() || repair.painted[row + x]) out[x] = repair.beneath[row + x];
            }
        }
        return true;
    }

    bool redirect() {
        if (redirected) return true;
        if (!hasComposite) return false;
        if (auto* e = xcb_request_check(c, xcb_composite_redirect_subwindows_checked(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
            redirectError = takeError(e);
            return false;
        }
        redirected = true;
        return true;
    }

    // Paints into each repair, bottom to top, every window that is not left out, over the desktop
    // background. False when windows cannot be read at all.
    bool repaintBeneath(std::vector<Repair>& repairs, const std::vector<xcb_window_t>& leftOut) {
        auto fail = [&](const std::string& why) {
            if (!recomposeFailureLogged) {
                recomposeFailureLogged = true;
                if (rootFallback) captureLog().error("windows left out of a picture cannot be removed: %s", why);
                else captureLog().error("windows left out of the capture are painted black: %s", why);
            }
            return false;
        };
        if (!hasComposite) return fail("the X server has no Composite extension");
        if (!redirect()) return fail(redirectError);
        paintBackground(repairs);
        for (const auto& child : children) {
            if (!child.mapped || std::find(leftOut.begin(), leftOut.end(), child.id) != leftOut.end()) continue;
            std::vector<Repair*> under;
            for (auto& repair : repairs)
                if (repair.rect.intersects(child.rect)) under.push_back(&repair);
            if (under.empty()) continue;
            PixelRect area = under.front()->rect.intersection(child.rect);
            for (const Repair* repair : under) {
                const PixelRect a = repair->rect.intersection(child.rect);
                const int right = std::max(area.maxX(), a.maxX()), bottom = std::max(area.maxY(), a.maxY());
                area.x = std::min(area.x, a.x), area.y = std::min(area.y, a.y);
                area.width = right - area.x, area.height = bottom - area.y;
            }
            const xcb_pixmap_t pixmap = xcb_generate_id(c);
            if (auto* e = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, child.id, pixmap))) {
                std::free(e); // unmapped meanwhile: nothing of it to show
                continue;
            }
            const auto grabbed = grabInto(*pixmapSegment, pixmap, {area.x - child.rect.x, area.y - child.rect.y, area.width, area.height});
            xcb_free_pixmap(c, pixmap);
            if (grabbed) continue;
            const auto* src = reinterpret_cast<const std::uint32_t*>(pixmapSegment->data());
            const auto shape = shapeOf(child);
            for (Repair* repair : under) {
                const PixelRect& r = repair->rect;
                for (const auto& part : shape) {
                    const PixelRect p = part.intersection(area).intersection(r);
                    for (int y = p.y; y < p.maxY(); ++y) {
                        const std::uint32_t* in = src + std::size_t(y - area.y) * area.width + (p.x - area.x);
                        const std::size_t at = std::size_t(y - r.y) * r.width + (p.x - r.x);
                        std::uint32_t* out = repair->beneath.data() + at;
                        for (int x = 0; x < p.width; ++x) out[x] = child.depth == 32 ? over(in[x], out[x]) : (in[x] | 0xFF000000u);
                    }
                }
            }
        }
        return true;
    }

    // The desktop background under everything: the root pixmap a wallpaper setter published (as
    // compositing managers paint it), else under a compositing manager the colour it paints the
    // desktop with, else the root window's own background (a plain colour or a tile, as xsetroot
    // sets it); black when none of them can be read.
    void paintBackground(std::vector<Repair>& repairs) {
        const PixelRect box = bounds(repairs);
        auto pixmap = PropertyRequest(c, root, atoms["_XROOTPMAP_ID"], XCB_ATOM_PIXMAP).cardinals();
        if (!pixmap || pixmap->empty() || (*pixmap)[0] == 0)
            pixmap = PropertyRequest(c, root, atoms["_XSETROOT_ID"], XCB_ATOM_PIXMAP).cardinals();
        if (pixmap && !pixmap->empty() && (*pixmap)[0] != 0) {
            xcb_generic_error_t* error = nullptr;
            auto image = own(xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, (*pixmap)[0], static_cast<std::int16_t>(box.x),
                                 static_cast<std::int16_t>(box.y), static_cast<std::uint16_t>(box.width),
                                 static_cast<std::uint16_t>(box.height), ~0u),
                &error));
            std::free(error);
            if (image && image->depth >= 24 &&
                xcb_get_image_data_length(image.get()) >= static_cast<int>(std::size_t(box.width) * box.height * 4)) {
                copyBackground(repairs, box, reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get())));
                return;
            }
        }
        if (compositorActive)
            if (const auto colour = compositorDesktop()) {
                for (auto& repair : repairs) std::fill(repair.beneath.begin(), repair.beneath.end(), *colour);
                return;
            }
        if (auto probe = backgroundProbe()) {
            // The probe shows the root's background as it is now, over the box.
            xcb_clear_area(c, 0, probe, 0, 0, 0, 0);
            const xcb_pixmap_t contents = xcb_generate_id(c);
            if (auto* e = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, probe, contents))) {
                std::free(e);
                return;
            }
            const auto failed = grabInto(*pixmapSegment, contents, {box.x - visible.x, box.y - visible.y, box.width, box.height});
            xcb_free_pixmap(c, contents);
            if (!failed) copyBackground(repairs, box, reinterpret_cast<const std::uint32_t*>(pixmapSegment->data()));
        }
    }

    // A compositing manager with no published wallpaper paints the desktop itself, in a colour of
    // its own, and the root's own background is no longer drawn anywhere. The colour is read off
    // the screen where nothing covers the desktop: points of a grid over the captured display that
    // no window holds, or only windows with alpha that are clear there. The colour most of them
    // show wins (a shadow may fall on some). Kept while the same manager runs; none while no such
    // point can be found.
    std::optional<std::uint32_t> compositorDesktop() {
        if (desktopColourOf == compositor) return desktopColour;
        if (desktopHidden) return std::nullopt;
        constexpr int columns = 24, rows = 16, wanted = 9, batch = 32;
        struct Candidate {
            int x, y;
            std::vector<const RootChild*> clear; // windows with alpha over it, which must be clear there
        };
        std::vector<std::pair<const RootChild*, std::vector<PixelRect>>> shapes;
        for (const auto& child : children)
            if (child.mapped && child.rect.intersects(displayRect)) shapes.emplace_back(&child, shapeOf(child));
        std::vector<Candidate> open, overAlpha;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                Candidate point{displayRect.x + (2 * column + 1) * displayRect.width / (2 * columns),
                                displayRect.y + (2 * row + 1) * displayRect.height / (2 * rows), {}};
                bool covered = false;
                for (const auto& [child, parts] : shapes) {
                    const PixelRect at{point.x, point.y, 1, 1};
                    if (std::none_of(parts.begin(), parts.end(), [&](const PixelRect& part) { return part.intersects(at); })) continue;
                    if (child->depth != 32) covered = true;
                    else point.clear.push_back(child);
                }
                if (!covered) (point.clear.empty() ? open : overAlpha).push_back(std::move(point));
            }
        open.insert(open.end(), overAlpha.begin(), overAlpha.end());
        std::map<xcb_window_t, xcb_pixmap_t> pixmaps;
        auto pixmapOf = [&](const RootChild& child) {
            auto [it, added] = pixmaps.emplace(child.id, XCB_NONE);
            if (added) {
                const xcb_pixmap_t pixmap = xcb_generate_id(c);
                if (auto* e = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, child.id, pixmap))) std::free(e);
                else it->second = pixmap;
            }
            return it->second;
        };
        auto pixel = [&](xcb_drawable_t drawable, int x, int y) {
            return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                                 static_cast<std::int16_t>(y), 1, 1, ~0u);
        };
        auto read = [&](xcb_get_image_cookie_t cookie) -> std::optional<std::uint32_t> {
            auto image = own(xcb_get_image_reply(c, cookie, nullptr));
            if (!image || xcb_get_image_data_length(image.get()) < 4) return std::nullopt;
            std::uint32_t value;
            std::memcpy(&value, xcb_get_image_data(image.get()), 4);
            return value;
        };
        std::map<std::uint32_t, int> seen;
        int found = 0;
        for (std::size_t start = 0; start < open.size() && found < wanted; start += batch) {
            struct Asked {
                xcb_get_image_cookie_t screen;
                std::vector<xcb_get_image_cookie_t> alphas;
                bool readable = true;
            };
            std::vector<Asked> asked;
            for (std::size_t i = start; i < std::min(open.size(), start + batch); ++i) {
                Asked a{pixel(root, open[i].x, open[i].y), {}, true};
                for (const RootChild* child : open[i].clear) {
                    const xcb_pixmap_t pixmap = pixmapOf(*child);
                    if (!pixmap) a.readable = false;
                    else a.alphas.push_back(pixel(pixmap, open[i].x - child->rect.x, open[i].y - child->rect.y));
                }
                asked.push_back(std::move(a));
            }
            for (auto& a : asked) {
                const auto colour = read(a.screen);
                bool clear = a.readable;
                for (auto cookie : a.alphas) {
                    const auto value = read(cookie);
                    clear = clear && value && (*value >> 24) == 0;
                }
                if (colour && clear) {
                    ++seen[*colour | 0xFF000000u];
                    ++found;
                }
            }
        }
        for (const auto& [window, pixmap] : pixmaps)
            if (pixmap) xcb_free_pixmap(c, pixmap);
        if (seen.empty()) {
            desktopHidden = true;
            return std::nullopt;
        }
        desktopColourOf = compositor;
        desktopColour =
            std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
        return desktopColour;
    }

    static void copyBackground(std::vector<Repair>& repairs, const PixelRect& box, const std::uint32_t* src) {
        for (auto& repair : repairs)
            for (int y = 0; y < repair.rect.height; ++y)
                for (int x = 0; x < repair.rect.width; ++x)
                    repair.beneath[std::size_t(y) * repair.rect.width + x] =
                        src[std::size_t(repair.rect.y + y - box.y) * box.width + (repair.rect.x + x - box.x)] | 0xFF000000u;
    }

    // A window of the picture's size that shows the root's background and nothing else: its
    // background is its parent's, and it lies off the screen, 16384 pixels to the left of the
    // picture (a whole number of any tile's widths, so the tile lines up), where nobody sees it.
    // Read through the redirection that repairs need anyway. 0 when it cannot be made.
    xcb_window_t backgroundProbe() {
        if (probe && probeRect == visible) return probe;
        destroyProbe();
        const xcb_screen_t* screen = nullptr;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
            if (it.data->root == root) screen = it.data;
        if (!screen || visible.isEmpty() || visible.maxX() > probeOffset) return 0;
        const xcb_window_t window = xcb_generate_id(c);
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
        auto* e = xcb_request_check(
            c, xcb_create_window_checked(c, screen->root_depth, window, root, static_cast<std::int16_t>(visible.x - probeOffset),
                                         static_cast<std::int16_t>(visible.y), static_cast<std::uint16_t>(visible.width),
                                         static_cast<std::uint16_t>(visible.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                         screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values));
        if (e) {
            std::free(e);
            return 0;
        }
        xcb_map_window(c, window);
        probe = window;
        probeRect = visible;
        return probe;
    }

    void destroyProbe() {
        if (probe) xcb_destroy_window(c, probe);
        probe = 0;
    }

    std::vector<PixelRect> shapeOf(const RootChild& child) {
        if (!hasShape) return {child.rect};
        auto reply = own(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, child.id, XCB_SHAPE_SK_BOUNDING), nullptr));
        if (!reply) return {child.rect};
        std::vector<PixelRect> rects;
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
            rects.push_back({child.rect.x + child.border + r[i].x, child.rect.y + child.border + r[i].y, r[i].width, r[i].height});
        return rects;
    }

    void drawCursor(PixelBuffer& frame) {
        if (!pointerOnScreen || !cursor.valid) return;
        const PixelRect place = cursorRect(pointerX, pointerY);
        const PixelRect part = place.intersection(visible);
        for (int y = part.y; y < part.maxY(); ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(frame.baseAddress() +
                                                         static_cast<std::size_t>(y - source.y) * frame.bytesPerRow());
            const std::uint32_t* in = cursor.pixels.data() + static_cast<std::size_t>(y - place.y) * cursor.width;
            for (int x = part.x; x < part.maxX(); ++x) out[x - source.x] = over(in[x - place.x], out[x - source.x]);
        }
    }
};

std::unique_ptr<CaptureEngine> CaptureEngine::open(std::string* error) {
    auto connection = XConnection::open(error);
    if (!connection) return nullptr;
    auto s = std::make_unique<State>(std::move(connection));
    xcb_connection_t* c = s->c;
    auto fail = [&](const char* text) -> std::unique_ptr<CaptureEngine> {
        if (error) *error = text;
        return nullptr;
    };
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    xcb_prefetch_extension_data(c, &xcb_damage_id);
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    xcb_prefetch_extension_data(c, &xcb_composite_id);
    xcb_prefetch_extension_data(c, &xcb_shape_id);
    if (!present(c, &xcb_shm_id)) return fail("the X server has no MIT-SHM extension");
    if (!present(c, &xcb_xfixes_id)) return fail("the X server has no XFIXES extension");
    if (!present(c, &xcb_damage_id)) return fail("the X server has no DAMAGE extension");
    auto shm = own(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    auto xfixes = own(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    auto damage = own(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!shm) return fail("MIT-SHM does not answer");
    if (!xfixes || xfixes->major_version < 2) return fail("the X server's XFIXES is older than 2.0");
    if (!damage) return fail("DAMAGE does not answer");
    const bool fdPassing = shm->major_version > 1 || (shm->major_version == 1 && shm->minor_version >= 2);
    s->grabSegment = std::make_unique<ShmSegment>(c, fdPassing);
    s->pixmapSegment = std::make_unique<ShmSegment>(c, fdPassing);
    if (present(c, &xcb_composite_id)) {
        auto composite = own(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        s->hasComposite = composite && (composite->major_version > 0 || composite->minor_version >= 2);
    }
    s->hasShape = present(c, &xcb_shape_id);
    s->damageEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    s->xfixesEvent = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;

    int screen = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem && it.data->root != s->root; xcb_screen_next(&it)) ++screen;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
    if (auto atom = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(selection.size()), selection.c_str()), nullptr)))
        s->compositorSelection = atom->atom;

    s->damage = xcb_generate_id(c);
    xcb_damage_create(c, s->damage, s->root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    s->damageRegion = xcb_generate_id(c);
    xcb_xfixes_create_region(c, s->damageRegion, 0, nullptr);
    xcb_xfixes_select_cursor_input(c, s->root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (auto* e = xcb_request_check(c, xcb_change_window_attributes_checked(c, s->root, XCB_CW_EVENT_MASK, &mask))) {
        if (error) *error = takeError(e);
        return nullptr;
    }
    // The segment is tried once here, so a server that refuses shared memory fails the start.
    if (auto shmError = s->grabSegment->ensure(64 * 64 * 4)) {
        if (error) *error = *shmError;
        return nullptr;
    }
    return std::unique_ptr<CaptureEngine>(new CaptureEngine(std::move(s)));
}

CaptureEngine::CaptureEngine(std::unique_ptr<State> state) : s_(std::move(state)) {}
CaptureEngine::~CaptureEngine() = default;

std::optional<std::string> CaptureEngine::configure(const ContentFilter& filter, const StreamConfiguration& configuration) {
    std::string error;
    auto displays = X11DisplayList::query(s_->c, s_->root, &error);
    if (!displays) return error;
    const Display* display = displays->find(filter.displayID());
    if (!display) return std::string("the display to capture is not connected");
    s_->filter = filter;
    s_->configuration = configuration;
    s_->configuration.width = std::max(1, configuration.width);
    s_->configuration.height = std::max(1, configuration.height);
    s_->source = CoordinateSpaces::sourcePixels(configuration.sourceRect, display->rootBounds, displays->scale,
                                                s_->configuration.width, s_->configuration.height);
    s_->displayRect = toPixels(display->rootBounds);
    s_->visible = s_->source.intersection(s_->displayRect);
    s_->damaged = true;
    return std::nullopt;
}

PixelBufferRef CaptureEngine::nextFrame(bool force, std::string* error) {
    State& s = *s_;
    s.drainEvents();
    if (xcb_connection_has_error(s.c)) {
        if (error) *error = xErrorText(nullptr);
        return nullptr;
    }
    PixelBufferRef frame = s.freeBuffer();
    if (!frame) return nullptr; // the damage waits for the next tick
    if (s.windowsDirty) s.refreshChildren();
    s.resolveChildren();
    auto leftOut = s.leftOutChildren();
    const std::uint64_t pictures = WindowPictures::shared().serial();
    bool changed = force || leftOut != s.lastLeftOut || pictures != s.lastPictures;
    changed = s.damageInSource() || changed;
    changed = s.cursorChanged() || changed;
    if (!changed) return nullptr;
    s.degraded = false;
    frame->setPresentationTime(HostClock::now());
    if (auto failure = s.compose(*frame, leftOut)) {
        if (error) *error = *failure;
        return nullptr;
    }
    s.lastLeftOut = std::move(leftOut);
    s.lastPictures = pictures;
    return frame;
}

PixelBufferRef CaptureEngine::grab(std::string* error) { return nextFrame(true, error); }

bool CaptureEngine::isConnected() const { return !xcb_connection_has_error(s_->c); }

int CaptureEngine::eventDescriptor() const { return xcb_get_file_descriptor(s_->c); }

bool CaptureEngine::readEvents() {
    s_->drainEvents();
    return s_->damaged || s_->cursorDirty || xcb_connection_has_error(s_->c);
}

void CaptureEngine::setRootFallback(bool rootFallback) { s_->rootFallback = rootFallback; }

bool CaptureEngine::lastFrameDegraded() const { return s_->degraded; }

} // namespace orvessa
