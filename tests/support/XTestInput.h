#pragma once
// What a test on an X server of its own needs beside the server: an environment variable set
// for the test, a round trip to the server, and key and pointer input made by the server itself.
// Xlib and XTest are loaded when used; a test without them is skipped (TXInput::Ready).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// An environment variable set for a scope, then put back.
class TEnvironmentValue {
public:
    TEnvironmentValue(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~TEnvironmentValue() {
        if (FOld) setenv(FName, FOld->c_str(), 1);
        else unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// A round trip to the X server on a connection of the test's own: what the presenter sent
// before has been handled, so the server's framebuffer file shows it.
inline void SyncWithServer() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    ASSERT_NE(nullptr, x11);
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    ASSERT_TRUE(open && sync && close);
    void* display = open(nullptr);
    ASSERT_NE(nullptr, display);
    sync(display, 0);
    close(display);
    dlclose(x11);
}

// Key and pointer input made by the X server itself (the XTest extension), on a connection of the
// test's own, as a person's keyboard and mouse make it.
class TXInput {
public:
    TXInput() {
        FX11 = dlopen("libX11.so.6", RTLD_NOW);
        FXtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!FX11 || !FXtst) return;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(FX11, "XOpenDisplay"));
        FClose = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XCloseDisplay"));
        FSync = reinterpret_cast<int (*)(void*, int)>(dlsym(FX11, "XSync"));
        FKeysym = reinterpret_cast<unsigned long (*)(const char*)>(dlsym(FX11, "XStringToKeysym"));
        FKeycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(FX11, "XKeysymToKeycode"));
        FGetFocus = reinterpret_cast<int (*)(void*, unsigned long*, int*)>(dlsym(FX11, "XGetInputFocus"));
        FSetFocus = reinterpret_cast<int (*)(void*, unsigned long, int, unsigned long)>(dlsym(FX11, "XSetInputFocus"));
        FFakeKey = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(FXtst, "XTestFakeKeyEvent"));
        FFakeButton = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(FXtst, "XTestFakeButtonEvent"));
        FFakeMotion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(FXtst, "XTestFakeMotionEvent"));
        if (open && FClose && FSync && FKeysym && FKeycode && FGetFocus && FSetFocus && FFakeKey && FFakeButton && FFakeMotion)
            FDisplay = open(nullptr);
    }
    ~TXInput() {
        if (FDisplay) FClose(FDisplay);
        if (FXtst) dlclose(FXtst);
        if (FX11) dlclose(FX11);
    }
    TXInput(const TXInput&) = delete;
    TXInput& operator=(const TXInput&) = delete;

    bool Ready() const { return FDisplay != nullptr; }
    // A key by its X name ("a", "Escape", "F4") pressed and let go.
    void Key(const char* name) {
        const unsigned code = FKeycode(FDisplay, FKeysym(name));
        ASSERT_NE(0u, code) << name;
        FFakeKey(FDisplay, code, 1, 0);
        FFakeKey(FDisplay, code, 0, 0);
        Sync();
    }
    // Keys by their X names held down in order and let go in the reverse order, as a hand plays
    // Ctrl+Shift+Tab.
    void Chord(std::initializer_list<const char*> names) {
        std::vector<unsigned> codes;
        for (const char* name : names) {
            codes.push_back(FKeycode(FDisplay, FKeysym(name)));
            ASSERT_NE(0u, codes.back()) << name;
        }
        for (unsigned code : codes) FFakeKey(FDisplay, code, 1, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) FFakeKey(FDisplay, *code, 0, 0);
        Sync();
    }
    void MoveTo(POINT screen) {
        FFakeMotion(FDisplay, 0, screen.x, screen.y, 0);
        Sync();
    }
    void LeftButton(bool down) { Button(1, down); }
    // Button 1 is the left, 2 the middle, 3 the right one.
    void Button(unsigned button, bool down) {
        FFakeButton(FDisplay, button, down ? 1 : 0, 0);
        Sync();
    }
    // Gives the keyboard to an X window; 0 takes it from every window, as when the window holding
    // it goes.
    void FocusOn(unsigned long window) {
        FSetFocus(FDisplay, window, 0, 0);
        Sync();
    }
    // The server has handled everything sent so far.
    void Sync() { FSync(FDisplay, 0); }
    // The X window with the keyboard focus (0: none, 1: whichever is under the pointer).
    unsigned long FocusWindow() {
        unsigned long window = 0;
        int revert = 0;
        FGetFocus(FDisplay, &window, &revert);
        return window;
    }

private:
    void* FX11 = nullptr;
    void* FXtst = nullptr;
    void* FDisplay = nullptr;
    int (*FClose)(void*) = nullptr;
    int (*FSync)(void*, int) = nullptr;
    unsigned long (*FKeysym)(const char*) = nullptr;
    unsigned char (*FKeycode)(void*, unsigned long) = nullptr;
    int (*FGetFocus)(void*, unsigned long*, int*) = nullptr;
    int (*FSetFocus)(void*, unsigned long, int, unsigned long) = nullptr;
    int (*FFakeKey)(void*, unsigned, int, unsigned long) = nullptr;
    int (*FFakeButton)(void*, unsigned, int, unsigned long) = nullptr;
    int (*FFakeMotion)(void*, int, int, int, unsigned long) = nullptr;
};

}  // namespace velmora::test
