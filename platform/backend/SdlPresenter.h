#pragma once
// The presenter for people: every shown top-level window gets a borderless SDL window at its
// place (the window system draws the frames itself), its picture is copied there after painting,
// and mouse, keyboard, text input, file drops and the clipboard come from SDL into the queue.
// Waiting for messages waits for SDL events on the real clock. Message dialogs show as forms.
#include "platform/win/WinUser.h"

#include <map>
#include <set>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace velmora::backend {

class TSdlPresenter {
public:
    TSdlPresenter();
    ~TSdlPresenter();
    TSdlPresenter(const TSdlPresenter&) = delete;
    TSdlPresenter& operator=(const TSdlPresenter&) = delete;

    // False with a reason when SDL has no video (no display).
    bool Start(std::string& error);
    // Shows what changed: windows created, moved, hidden, and pictures painted.
    void Present();
    // Takes the SDL events waiting (or waits up to timeoutMs for one) into the queue.
    void PumpEvents(uint64_t timeoutMs);
    // The SDL window showing a top-level window (nil when none).
    SDL_Window* SdlWindowOf(HWND hwnd) const;

private:
    void Sync(HWND hwnd);
    void Translate(const SDL_Event& event);
    HWND WindowOfSdl(unsigned id) const;
    POINT ScreenPoint(unsigned windowId, int x, int y) const;

    bool FStarted = false;
    std::map<HWND, SDL_Window*> FWindows;
    std::set<HWND> FChanged;
    std::set<HWND> FDirty;
    void* FCursor = nullptr;
};

}  // namespace velmora::backend
