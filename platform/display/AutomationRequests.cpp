// The automation requests: each one parsed, checked, carried out on the
// user-interface thread and answered with one JSON object.
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <cmath>
#include <cstring>
#include <thread>

#include "display/AutomationJson.h"
#include "display/WindowText.h"
#include "display/automation_internal.h"
#include "display/display_driver.h"
#include "pmwin.h"
#include "win/Utf8.h"

namespace pm::automation {
namespace {

using json::Value;

constexpr double kDefaultIdleTimeoutMs = 5000;
// Ten minutes; a request for more is cut to this, not refused.
constexpr double kMaxIdleTimeoutMs = 10 * 60 * 1000;
constexpr long kDefaultRecordLimit = 1000;

// A request that cannot be carried out; its text is the answer's error.
struct Refusal {
    std::string error;
};

Value failure(const std::string& error)
{
    Value v = Value::object();
    v.set("ok", false);
    v.set("error", error);
    return v;
}

Value success()
{
    Value v = Value::object();
    v.set("ok", true);
    return v;
}

// ---- Reading request members ---------------------------------------------

const Value* member(const Value& request, const char* name, Value::Type type, bool required)
{
    // An absent member and a null one count as the same. The pointer returned leads into the
    // request and is good as long as that lives.
    const Value* v = request.find(name);
    if (!v || v->isNull()) {
        if (required)
            throw Refusal{std::string("missing \"") + name + "\""};
        return nullptr;
    }
    if (v->type() != type) {
        // Indexed by Value::Type, so the order must follow that enumeration: Number is 2 and gives
        // "a number".
        static const char* const typeNames[] = {"null", "true or false", "a number", "a string", "an array", "an object"};
        throw Refusal{std::string("\"") + name + "\" must be " + typeNames[int(type)]};
    }
    return v;
}

bool flag(const Value& request, const char* name)
{
    const Value* v = member(request, name, Value::Type::Bool, false);
    return v && v->asBool();
}

LONG coordinate(const Value& request, const char* name)
{
    const Value* v = member(request, name, Value::Type::Number, true);
    int64_t n;
    // asInteger() has refused fractions such as 1.5; the 32-bit range is checked here so that the
    // cast to LONG cannot change the value.
    if (!json::asInteger(*v, n) || n < INT32_MIN || n > INT32_MAX)
        throw Refusal{std::string("\"") + name + "\" must be a whole number"};
    return LONG(n);
}

long count(const Value& request, const char* name, long fallback)
{
    const Value* v = member(request, name, Value::Type::Number, false);
    if (!v)
        return fallback;
    int64_t n;
    if (!json::asInteger(*v, n) || n < 0 || n > LONG_MAX)
        throw Refusal{std::string("\"") + name + "\" must be a whole number, 0 or more"};
    return long(n);
}

unsigned modifiers(const Value& request)
{
    unsigned mods = 0;
    if (flag(request, "shift"))
        mods |= ModShift;
    if (flag(request, "ctrl"))
        mods |= ModCtrl;
    if (flag(request, "alt"))
        mods |= ModAlt;
    return mods;
}

HWND handle(const Value& request)
{
    const Value* v = member(request, "hwnd", Value::Type::Number, true);
    uint64_t h;
    // Zero is refused here, so callers can use NULLHANDLE to mean that the request named no
    // window.
    if (!json::asUnsigned(*v, h) || h == 0)
        throw Refusal{"\"hwnd\" must be a window handle"};
    return HWND(h);
}

// ---- Windows ---------------------------------------------------------------

template <typename Fn>
void onUiThread(Fn&& fn)
{
    // Carries a refusal across threads as text: it is caught inside the callback and thrown anew
    // on the calling thread, so that no Refusal or std::exception passes through the
    // user-interface loop. An empty text stands for success, so a Refusal must have a text. The
    // callback writes to this local, which relies on runOnUiThread() returning only when it has
    // run.
    std::string refused;
    ui::runOnUiThread([&] {
        try {
            fn();
        } catch (const Refusal& r) {
            refused = r.error;
        } catch (const std::exception& e) {
            refused = std::string("internal error: ") + e.what();
        }
    });
    if (!refused.empty())
        throw Refusal{refused};
}

// Input is aimed when everything given before it has been handled, as PM
// aims input when it reads it: a click right after typing must find the
// button the typing enabled, not the one it found before. The answer does
// not wait for the input's own effects (a loop may never come back to
// retrieval); a client that needs them asks for "idle".
constexpr auto kEarlierInputTimeout = std::chrono::seconds(60);
// The pause between two looks at the queue; the user-interface thread is free to handle the
// earlier input meanwhile.
constexpr auto kInputPoll = std::chrono::microseconds(200);

template <typename Fn>
void asInputOnUiThread(Fn&& fn)
{
    // Looks at the queue and runs fn in the same visit to the user-interface thread; in two
    // visits, new input could arrive in between. fn runs at most once: either done ends the loop,
    // or its Refusal leaves through onUiThread().
    auto deadline = std::chrono::steady_clock::now() + kEarlierInputTimeout;
    for (bool done = false; !done; std::this_thread::sleep_for(kInputPoll)) {
        onUiThread([&] {
            if (ui::earlierInputWaiting())
                return;
            done = true;
            fn();
        });
        // Checked after the attempt, so there is at least one try, and a request whose turn came
        // is not refused for being late.
        if (!done && std::chrono::steady_clock::now() >= deadline)
            throw Refusal{"the program has not taken the input given before"};
    }
}

void requireWindow(HWND hwnd)
{
    if (!WinIsWindow(NULLHANDLE, hwnd))
        throw Refusal{"no such window"};
}

bool isDesktop(HWND hwnd)
{
    return hwnd == HWND_DESKTOP || hwnd == WinQueryDesktopWindow(NULLHANDLE, NULLHANDLE);
}

bool isTopLevel(HWND hwnd)
{
    return isDesktop(WinQueryWindow(hwnd, QW_PARENT));
}

HWND topLevelOf(HWND hwnd)
{
    // A top-level window is its own answer; if the chain of parents ends without reaching the
    // desktop, the result is null.
    while (hwnd && !isTopLevel(hwnd))
        hwnd = WinQueryWindow(hwnd, QW_PARENT);
    return hwnd;
}

POINTL desktopPoint(HWND hwnd, POINTL p)
{
    // Takes a point relative to the window's bottom left corner, so {0, 0} gives that corner on
    // the desktop.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
    return p;
}

// The registered data of a class, or null when the class has none or
// gives text that is not one JSON object.
Value dataOf(HWND hwnd, const std::string& className)
{
    DataFn fn = classDataFor(className);
    if (!fn)
        return Value();
    Value data;
    std::string error;
    // Bad data from one class costs its window only the "data" member, which becomes null; the
    // rest of the listing still goes out.
    if (!json::parse(fn(hwnd), data, error) || !data.isObject())
        return Value();
    return data;
}

Value describe(HWND hwnd, HWND focus, int depth)
{
    Value w = Value::object();
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    POINTL origin = desktopPoint(hwnd, {0, 0});
    std::string className = display::classNameOf(hwnd);
    w.set("hwnd", static_cast<unsigned long long>(hwnd));
    w.set("class", className);
    w.set("id", unsigned(WinQueryWindowUShort(hwnd, QWS_ID)));
    w.set("text", display::windowText(hwnd));
    w.set("x", swp.x);
    w.set("y", swp.y);
    w.set("cx", swp.cx);
    w.set("cy", swp.cy);
    w.set("sx", origin.x);
    w.set("sy", origin.y);
    w.set("visible", WinIsWindowVisible(hwnd) != FALSE);
    w.set("enabled", WinIsWindowEnabled(hwnd) != FALSE);
    w.set("style", static_cast<unsigned long long>(WinQueryWindowULong(hwnd, QWL_STYLE)));
    w.set("focus", hwnd == focus);
    // This reference leads into w's own member list, which may move when a member is added. That
    // is why "data" is set only after the loop below has filled the children.
    Value& children = w.set("children", Value::array());
    // Window trees are shallow; the bound only guards against a cycle.
    if (depth < 64) {
        for (HWND child = WinQueryWindow(hwnd, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT))
            children.push(describe(child, focus, depth + 1));
    }
    w.set("data", dataOf(hwnd, className));
    return w;
}

Value windows(const Value&)
{
    Value answer = success();
    onUiThread([&] {
        // The reference stays good because nothing more is added to answer while the list is
        // filled. Focus and windows are read in one visit, and the focus is handed down so that it
        // is queried once for the whole tree.
        Value& list = answer.set("windows", Value::array());
        HWND focus = WinQueryFocus(HWND_DESKTOP);
        for (HWND top = WinQueryWindow(HWND_DESKTOP, QW_TOP); top; top = WinQueryWindow(top, QW_NEXT))
            list.push(describe(top, focus, 0));
    });
    return answer;
}

Value records(const Value& request)
{
    // The request is checked in full before the user-interface thread is troubled with it.
    HWND hwnd = handle(request);
    long offset = count(request, "offset", 0);
    long limit = count(request, "limit", kDefaultRecordLimit);
    std::string text;
    std::string className;
    onUiThread([&] {
        requireWindow(hwnd);
        className = display::classNameOf(hwnd);
        RecordsFn fn = recordsFor(className);
        if (!fn)
            throw Refusal{"window of class " + className + " has no records"};
        // Only the text is fetched on the user-interface thread; parsing it, which may take long
        // for many records, is left to the calling thread.
        text = fn(hwnd, offset, limit);
    });
    Value got;
    std::string error;
    if (!json::parse(text, got, error) || !got.isObject())
        throw Refusal{"records of class " + className + " are not a JSON object: " + error};
    Value answer = success();
    // Members are copied beside this answer's own "ok"; one of that name in the records is skipped
    // so that it cannot turn a success into something else.
    for (size_t i = 0; i < got.size(); ++i)
        if (got.keys()[i] != "ok")
            answer.set(got.keys()[i], got.items()[i]);
    return answer;
}

Value idle(const Value& request, const std::atomic<bool>* stopping)
{
    double timeoutMs = kDefaultIdleTimeoutMs;
    if (const Value* t = member(request, "timeout_ms", Value::Type::Number, false)) {
        timeoutMs = t->asNumber();
        if (!(timeoutMs >= 0))
            throw Refusal{"\"timeout_ms\" must be 0 or more"};
        // Also keeps the sum with the clock's time in range, which a timeout like 1e300 would
        // overflow.
        timeoutMs = std::min(timeoutMs, kMaxIdleTimeoutMs);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(timeoutMs);
    for (;;) {
        // Asked before the clock is looked at, so a timeout of 0 still succeeds when the program
        // is idle already.
        if (ui::isIdle())
            return success();
        // stopping may be null. When it is set, the wait ends within about a millisecond instead
        // of holding up a shutdown until the deadline, and the answer is the same "timeout".
        if (std::chrono::steady_clock::now() >= deadline || (stopping && stopping->load()))
            throw Refusal{"timeout"};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- Input -----------------------------------------------------------------

void pointerTo(POINTL p, unsigned mods)
{
    // The driver's pointer is placed before the move is given, so both tell of the same desktop
    // point. Clicks and wheel turns start with this step too, so the program sees the pointer
    // arrive before anything happens there.
    displayDriver().movePointer(p);
    input::mouse(p.x, p.y, 0, MouseAction::Move, mods);
}

void clickAt(POINTL p, int button, unsigned mods)
{
    pointerTo(p, mods);
    input::mouse(p.x, p.y, button, MouseAction::Down, mods);
    input::mouse(p.x, p.y, button, MouseAction::Up, mods);
}

Value click(const Value& request)
{
    HWND hwnd = handle(request);
    unsigned mods = modifiers(request);
    asInputOnUiThread([&] {
        requireWindow(hwnd);
        if (!WinIsWindowVisible(hwnd))
            throw Refusal{"window is not visible"};
        // Position and size are read only now, after earlier input is done, since that may have
        // moved the window. The centre is taken in window coordinates, so 100 by 40 gives {50,
        // 20}, and is then mapped to the desktop.
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        clickAt(desktopPoint(hwnd, {swp.cx / 2, swp.cy / 2}), 1, mods);
    });
    return success();
}

// Declared ahead because mouse() passes its "wheel" action on to it.
Value wheel(const Value& request);

Value mouse(const Value& request)
{
    // Read before the action is known, so every mouse request needs "x" and "y", even a wheel turn
    // that names a window.
    POINTL p{coordinate(request, "x"), coordinate(request, "y")};
    long button = count(request, "button", 1);
    if (button < 1 || button > 3)
        throw Refusal{"\"button\" must be 1, 2 or 3"};
    const std::string& action = member(request, "action", Value::Type::String, true)->asString();
    if (action == "wheel")
        return wheel(request);
    unsigned mods = modifiers(request);
    int b = int(button);
    // The action is chosen first and run later, so an unknown one is refused without waiting for
    // earlier input. The lambdas capture by value and hold all they need.
    std::function<void()> act;
    if (action == "down" || action == "up") {
        MouseAction a = action == "down" ? MouseAction::Down : MouseAction::Up;
        act = [=] {
            pointerTo(p, mods);
            input::mouse(p.x, p.y, b, a, mods);
        };
    } else if (action == "move") {
        act = [=] { pointerTo(p, mods); };
    } else if (action == "click") {
        act = [=] { clickAt(p, b, mods); };
    } else if (action == "dblclick") {
        // As a person's double click arrives: down, up, double click, up.
        act = [=] {
            clickAt(p, b, mods);
            input::mouse(p.x, p.y, b, MouseAction::DoubleClick, mods);
            input::mouse(p.x, p.y, b, MouseAction::Up, mods);
        };
    } else {
        throw Refusal{"unknown mouse action \"" + action + "\" (down, up, move, click, dblclick, wheel)"};
    }
    // Each action goes out in one visit to the user-interface thread, so the steps of a click or
    // double click stay together.
    asInputOnUiThread(act);
    return success();
}

constexpr double kMaxWheelNotches = 100;

double notches(const Value& request, const char* name)
{
    const Value* v = member(request, name, Value::Type::Number, false);
    if (!v)
        return 0;
    double n = v->asNumber();
    // Written so that NaN would fail as well. Fractions pass, so 0.25 is a quarter of a notch.
    if (!(std::fabs(n) <= kMaxWheelNotches))
        throw Refusal{std::string("\"") + name + "\" must lie between -100 and 100 notches"};
    return n;
}

// The wheel at a desktop point, or over a window's centre: "dy" notches
// down (negative: up), "dx" to the right; fractions as a touchpad gives.
Value wheel(const Value& request)
{
    double dx = notches(request, "dx"), dy = notches(request, "dy");
    if (dx == 0 && dy == 0)
        throw Refusal{"a wheel request needs \"dy\" or \"dx\""};
    unsigned mods = modifiers(request);
    // A window takes precedence: when "hwnd" is given and not null, "x" and "y" are not read here.
    bool atWindow = request.find("hwnd") && !request.find("hwnd")->isNull();
    HWND hwnd = atWindow ? handle(request) : NULLHANDLE;
    POINTL at{0, 0};
    if (!atWindow)
        at = POINTL{coordinate(request, "x"), coordinate(request, "y")};
    asInputOnUiThread([&] {
        // The centre is worked out inside the callback because the window may move or hide while
        // earlier input is handled; a given point stays as it is.
        POINTL p = at;
        if (atWindow) {
            requireWindow(hwnd);
            if (!WinIsWindowVisible(hwnd))
                throw Refusal{"window is not visible"};
            SWP swp{};
            WinQueryWindowPos(hwnd, &swp);
            p = desktopPoint(hwnd, {swp.cx / 2, swp.cy / 2});
        }
        pointerTo(p, mods);
        input::wheel(p.x, p.y, dx, dy, mods);
    });
    return success();
}

struct KeyName {
    const char* name;
    VirtualKey vk;
};

// Names are compared exactly, so "enter" is unknown. A key missing from this table cannot be sent
// through "vk".
const KeyName kKeyNames[] = {
    {"ENTER", VirtualKey::Enter},   {"TAB", VirtualKey::Tab},         {"BACKTAB", VirtualKey::BackTab},
    {"ESC", VirtualKey::Esc},       {"SPACE", VirtualKey::Space},     {"DELETE", VirtualKey::Delete},
    {"BACKSPACE", VirtualKey::Backspace}, {"UP", VirtualKey::Up},     {"DOWN", VirtualKey::Down},
    {"LEFT", VirtualKey::Left},     {"RIGHT", VirtualKey::Right},     {"HOME", VirtualKey::Home},
    {"END", VirtualKey::End},       {"PAGEUP", VirtualKey::PageUp},   {"PAGEDOWN", VirtualKey::PageDown},
    {"INSERT", VirtualKey::Insert}, {"F1", VirtualKey::F1},           {"F2", VirtualKey::F2},
    {"F3", VirtualKey::F3},         {"F4", VirtualKey::F4},           {"F5", VirtualKey::F5},
    {"F6", VirtualKey::F6},         {"F7", VirtualKey::F7},           {"F8", VirtualKey::F8},
    {"F9", VirtualKey::F9},         {"F10", VirtualKey::F10},         {"F11", VirtualKey::F11},
    {"F12", VirtualKey::F12},
};

Value key(const Value& request)
{
    const Value* text = member(request, "text", Value::Type::String, false);
    const Value* vkName = member(request, "vk", Value::Type::String, false);
    // True when both are given or both are missing, as exactly one of them has to be there.
    if (!text == !vkName)
        throw Refusal{"a key request needs either \"text\" or \"vk\""};
    unsigned mods = modifiers(request);
    if (vkName) {
        // None doubles as the mark for a name that was not found, so no entry of the table may map
        // to it.
        VirtualKey vk = VirtualKey::None;
        for (const KeyName& k : kKeyNames)
            if (vkName->asString() == k.name)
                vk = k.vk;
        if (vk == VirtualKey::None)
            throw Refusal{"unknown virtual key \"" + vkName->asString() + "\""};
        asInputOnUiThread([&] {
            // Press and release go out together, so no key is left held down if the client goes
            // away after the request.
            input::key(vk, true, mods);
            input::key(vk, false, mods);
        });
        return success();
    }
    // The reader has checked the UTF-8, so lead bytes mark characters.
    const std::string& s = text->asString();
    asInputOnUiThread([&] {
        for (size_t i = 0; i < s.size();) {
            size_t next = i + 1;
            // Continuation bytes have the form 10xxxxxx, so the bytes 61 C3 A9 split into "a" and
            // "é", each given as one character with the same modifiers.
            while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80)
                ++next;
            input::character(s.substr(i, next - i), mods);
            i = next;
        }
    });
    return success();
}

Value close(const Value& request)
{
    HWND hwnd = handle(request);
    asInputOnUiThread([&] {
        requireWindow(hwnd);
        // Checked on the user-interface thread along with the handle, so the window cannot have
        // gone or changed its parent between the two tests and the close.
        if (!isTopLevel(hwnd))
            throw Refusal{"not a top-level window"};
        input::close(hwnd);
    });
    return success();
}

Value drop(const Value& request)
{
    const Value* paths = member(request, "paths", Value::Type::Array, true);
    std::vector<std::string> hostPaths;
    for (const Value& p : paths->items()) {
        // The check for an empty path comes before its first character is looked at.
        if (!p.isString() || p.asString().empty() || p.asString()[0] != '/')
            throw Refusal{"\"paths\" must hold absolute host paths"};
        if (p.asString().find('\0') != std::string::npos)
            throw Refusal{"a path holds a NUL character"};
        hostPaths.push_back(p.asString());
    }
    if (hostPaths.empty())
        throw Refusal{"\"paths\" is empty"};
    // With a window the point is not read and stays {0, 0}; without one, "x" and "y" are required.
    HWND hwnd = request.find("hwnd") && !request.find("hwnd")->isNull() ? handle(request) : NULLHANDLE;
    POINTL at{0, 0};
    if (!hwnd)
        at = {coordinate(request, "x"), coordinate(request, "y")};
    // Set by the callback and read afterwards on this thread, which works because
    // asInputOnUiThread() returns only once the callback has run.
    bool accepted = false;
    asInputOnUiThread([&] {
        if (hwnd)
            requireWindow(hwnd);
        // The window gets DM_DROP after this answer: what it does then
        // (a question, say) must not keep the client waiting for it.
        accepted = input::drop(hwnd, at.x, at.y, hostPaths, {}, true);
    });
    Value answer = success();
    // "ok" tells that the drop was carried out, "accepted" whether it was taken: a refused drop
    // still answers with "ok" true.
    answer.set("accepted", accepted);
    return answer;
}

Value screenshot(const Value& request)
{
    HWND hwnd = handle(request);
    const std::string& path = member(request, "path", Value::Type::String, true)->asString();
    // A NUL inside would cut the path short at c_str(), and the picture would go to another file
    // than the answer names.
    if (path.empty() || path.find('\0') != std::string::npos)
        throw Refusal{"\"path\" must name a file"};
    LONG width = 0, height = 0;
    // Uses onUiThread() and so does not wait for earlier input: the picture shows the present
    // state, and a client that wants the settled one asks for "idle" first.
    onUiThread([&] {
        requireWindow(hwnd);
        HWND top = topLevelOf(hwnd);
        // The surface belongs to the top-level window, and a child's picture is cut out of it.
        cairo_surface_t* surface = top ? ui::surfaceOf(top) : nullptr;
        if (!surface)
            throw Refusal{"window is not shown (no surface)"};
        // Finishes pending drawing, so that the pixels read below are complete.
        cairo_surface_flush(surface);
        SWP topPos{}, pos{};
        WinQueryWindowPos(top, &topPos);
        WinQueryWindowPos(hwnd, &pos);
        int surfaceWidth = cairo_image_surface_get_width(surface);
        int surfaceHeight = cairo_image_surface_get_height(surface);
        cairo_status_t status;
        // A top-level window is written as it is, in surface pixels, so its size may differ from
        // cx and cy when the surface is scaled.
        if (top == hwnd) {
            status = cairo_surface_write_to_png(surface, path.c_str());
            width = surfaceWidth;
            height = surfaceHeight;
        } else {
            // A child: its part of the top-level surface, which is
            // top-left-origin and may be scaled.
            double scale = topPos.cx > 0 ? double(surfaceWidth) / topPos.cx : 1.0;
            POINTL origin{0, 0};
            WinMapWindowPoints(hwnd, top, &origin, 1);
            // Adding 0.5 rounds to the nearest pixel: 75 units at a scale of 1.5 are 112.5 and
            // become 113.
            width = LONG(pos.cx * scale + 0.5);
            height = LONG(pos.cy * scale + 0.5);
            // Refused before the part is created, so that throwing leaves no cairo object behind.
            if (width <= 0 || height <= 0)
                throw Refusal{"window has no area"};
            cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_t* cr = cairo_create(part);
            // The offsets move the source so that the child's top left corner lands on (0, 0). PM
            // counts from the bottom and the surface from the top, hence the flip: with a height
            // of 600, scale 2, origin.y 50 and cy 100 the child's top lies 600 - 300 = 300 pixels
            // down, and the offset is -300.
            cairo_set_source_surface(cr, surface, -origin.x * scale, -(surfaceHeight - (origin.y + pos.cy) * scale));
            cairo_paint(cr);
            // Has to come before the surface is written: the context holds a reference to it and
            // is done drawing.
            cairo_destroy(cr);
            status = cairo_surface_write_to_png(part, path.c_str());
            cairo_surface_destroy(part);
        }
        // Tested after both branches have cleaned up, so a failed write throws without leaking.
        if (status != CAIRO_STATUS_SUCCESS)
            throw Refusal{std::string("cannot write ") + path + ": " + cairo_status_to_string(status)};
    });
    Value answer = success();
    answer.set("path", path);
    answer.set("width", width);
    answer.set("height", height);
    return answer;
}

std::string base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold one or two bytes. Missing ones count as zero, and n bytes give n
        // + 1 digits with '=' for the rest: "Ma" is 4D 61 00 and becomes "TWE=".
        size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Bytes a JSON string carries unchanged: the writer would replace bytes
// that are not UTF-8.
bool carriedAsString(const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        size_t length;
        decodeUtf8At(bytes, at, length);
        // A length of 0 marks a byte that starts no valid sequence; stopping there also keeps the
        // loop from standing still.
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// What a paste would get, for tests to read back: the text, and under
// "formats" every other host format the clipboard offers (a URI list, a
// file manager's copied files), each as a string, or as {"base64": ...}
// when its bytes are no UTF-8 text. Null text: the clipboard has none.
Value clipboard(const Value&)
{
    std::string text;
    bool have = false;
    std::vector<std::pair<std::string, std::string>> data;
    onUiThread([&] {
        DisplayDriver& driver = displayDriver();
        // Keeps apart a clipboard without text, answered as null, and one whose text is empty,
        // answered as "".
        have = driver.clipboardText(text);
        for (const std::string& format : driver.clipboardFormats()) {
            std::string bytes;
            // A format whose data cannot be had is left out, so the answer may list fewer than
            // were offered.
            if (driver.clipboardData(format, bytes))
                data.emplace_back(format, std::move(bytes));
        }
    });
    Value answer = success();
    if (have)
        answer.set("text", text);
    else
        answer.set("text", Value());
    // The reference leads into answer, so no member may be added to answer after this while
    // formats is in use.
    Value& formats = answer.set("formats", Value::object());
    for (const auto& [format, bytes] : data) {
        if (carriedAsString(bytes)) {
            formats.set(format, bytes);
            continue;
        }
        Value encoded = Value::object();
        encoded.set("base64", base64(bytes));
        formats.set(format, encoded);
    }
    return answer;
}

Value dispatch(const Value& request, const std::atomic<bool>* stopping)
{
    if (!request.isObject())
        throw Refusal{"a request is one JSON object"};
    // Refers to the string inside the request, which the caller keeps until the answer is made.
    const std::string& op = member(request, "op", Value::Type::String, true)->asString();
    if (op == "windows") return windows(request);
    if (op == "records") return records(request);
    if (op == "idle") return idle(request, stopping);
    if (op == "click") return click(request);
    if (op == "mouse") return mouse(request);
    if (op == "wheel") return wheel(request);
    if (op == "key") return key(request);
    if (op == "close") return close(request);
    if (op == "drop") return drop(request);
    if (op == "screenshot") return screenshot(request);
    if (op == "clipboard") return clipboard(request);
    throw Refusal{"unknown op \"" + op + "\""};
}

}  // namespace

std::string answerRequest(std::string_view line, const std::atomic<bool>* stopping)
{
    Value request;
    std::string error;
    // Whatever happens, the caller gets one line of JSON: parse errors, refusals and standard
    // exceptions turn into an answer with "ok" false, and line breaks within texts are escaped.
    // stopping may be null; it matters to "idle" alone.
    if (!json::parse(line, request, error))
        return failure("bad JSON: " + error).dump();
    try {
        return dispatch(request, stopping).dump();
    } catch (const Refusal& r) {
        return failure(r.error).dump();
    } catch (const std::exception& e) {
        return failure(std::string("internal error: ") + e.what()).dump();
    }
}

}  // namespace pm::automation
