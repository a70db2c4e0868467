#pragma once

/** A second client of the X display, standing in for the window manager or another application:
    moves the keyboard focus between windows behind the back of the application under test.
    Xlib stays inside the .cpp, away from JUCE's and GoogleTest's names. */
class XFocusClient
{
public:
    XFocusClient();
    ~XFocusClient();

    XFocusClient (const XFocusClient&) = delete;
    XFocusClient& operator= (const XFocusClient&) = delete;

    /** False without a display. */
    bool isOpen() const noexcept { return display != nullptr; }

    /** Gives the keyboard to a window (a ComponentPeer's native handle) and waits until the
        server has done so. */
    void focusWindow (void* nativeWindowHandle);

    /** Gives the keyboard to a window of this client's own, as switching to another application
        does. */
    void focusOwnWindow();

    /** Sends the window an event it ignores, so that its application reads the display again
        (the focus events waiting in its queue included). */
    void poke (void* nativeWindowHandle);

private:
    void* display = nullptr;
    unsigned long ownWindow = 0;
};
