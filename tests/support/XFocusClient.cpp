/*
 * Opens its own connection to the X display, creates and maps a small window of its own, and uses
 * that connection to move the keyboard focus to any window given by its native handle or to send
 * that window a ClientMessage. The constructor waits up to about a second, in 2 ms steps, for the
 * window to become viewable. Each request is followed by XSync, so the server has handled it
 * before the call returns. The destructor destroys the window before it closes the display.
 */
#include "support/XFocusClient.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes;
    // A zero return means the query failed, and that counts as not viewable.
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace

XFocusClient::XFocusClient() :
    display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    ownWindow = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow (d, ownWindow);
    XSync (d, False);

    // The window manager maps it in its own time.
    for (int i = 0; i < 500 && ! isViewable (d, ownWindow); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

XFocusClient::~XFocusClient()
{
    if (display == nullptr)
        return;

    XDestroyWindow (asDisplay (display), ownWindow);
    XCloseDisplay (asDisplay (display));
}

void XFocusClient::focusWindow (void* nativeWindowHandle)
{
    auto* d = asDisplay (display);
    // The handle carries the X window id in its pointer bits, so it is converted back through
    // uintptr_t.
    XSetInputFocus (d, static_cast<Window> (reinterpret_cast<uintptr_t> (nativeWindowHandle)), RevertToParent, CurrentTime);
    XSync (d, False);
}

void XFocusClient::focusOwnWindow() { focusWindow (reinterpret_cast<void*> (static_cast<uintptr_t> (ownWindow))); }

void XFocusClient::poke (void* nativeWindowHandle)
{
    auto* d = asDisplay (display);
    const auto window = static_cast<Window> (reinterpret_cast<uintptr_t> (nativeWindowHandle));
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "BREVALON_TEST_POKE", False);
    event.xclient.format = 32;
    XSendEvent (d, window, False, NoEventMask, &event);
    XSync (d, False);
}
