#include "platform/host/host_window.h"

#include <SDL.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/host/host_clock.h"
#include "platform/host/host_keys.h"

int32_t host_backend = HOST_BACKEND_HEADLESS;
uint32_t host_present_count;
int32_t host_last_show_top, host_last_show_bottom;
void (*host_show_hook)();

static int32_t window_open;      // 1 between open and close
static int32_t client_w, client_h;
static std::vector<uint32_t> back_buffer;  // client_w * client_h pixels
static std::deque<HostEvent> pending;      // pushed events, delivered before host events
struct TimedEvent {
  uint32_t due_ms;
  HostEvent ev;
};
static std::deque<TimedEvent> timed;       // pushed events waiting for their tick, by due tick
static int32_t window_focus = 1;
static int32_t mouse_grabbed;             // cursor hidden, confined, relative motion
static int32_t relative_refused;          // grabbed, but the system gave no relative mode
static int32_t refuse_relative;           // the next grabs are refused relative mode (tests)
static int32_t mouse_x, mouse_y, mouse_buttons;  // headless pointer (pushed events)
static int32_t mouse_inside = 1;          // headless: the pointer is over the client area
static int32_t screen_w = 1920, screen_h = 1080, desktop_w = 1920, desktop_h = 1080;  // headless
static int64_t touch_finger = -1;         // the finger whose touches are reported (-1 none)
static volatile sig_atomic_t capture_requested;  // set by the SIGUSR1 handler

static SDL_Window* sdl_window;
static SDL_Renderer* sdl_renderer;
static SDL_Texture* sdl_texture;
static int32_t tex_w, tex_h;  // size of sdl_texture

void host_select_backend(int32_t force_headless) {
  host_backend = (force_headless || getenv("VLD_HEADLESS")) ? HOST_BACKEND_HEADLESS : HOST_BACKEND_SDL;
}

static void resize_back_buffer(int32_t w, int32_t h) {
  client_w = w > 0 ? w : 0;
  client_h = h > 0 ? h : 0;
  back_buffer.assign(size_t(client_w) * size_t(client_h), 0);
}

int32_t host_window_open(const char* caption, int32_t cw, int32_t ch, int32_t shown) {
  if (window_open) return 0;
  host_present_count = 0;
  window_focus = 1;
  if (host_backend == HOST_BACKEND_SDL) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      fprintf(stderr, "SDL video: %s\n", SDL_GetError());
      return -1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
    Uint32 flags = SDL_WINDOW_RESIZABLE | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    sdl_window = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, cw,
                                  ch, flags);
    if (sdl_window) sdl_renderer = SDL_CreateRenderer(sdl_window, -1, 0);
    if (!sdl_window || !sdl_renderer) {
      fprintf(stderr, "SDL window: %s\n", SDL_GetError());
      if (sdl_window) SDL_DestroyWindow(sdl_window);
      sdl_window = nullptr;
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return -1;
    }
    int w = cw, h = ch;
    SDL_GetWindowSize(sdl_window, &w, &h);
    cw = w;
    ch = h;
  }
  resize_back_buffer(cw, ch);
  window_open = 1;
  return 0;
}

void host_window_close() {
  if (!window_open) return;
  if (sdl_texture) SDL_DestroyTexture(sdl_texture);
  if (sdl_renderer) SDL_DestroyRenderer(sdl_renderer);
  if (sdl_window) SDL_DestroyWindow(sdl_window);
  if (host_backend == HOST_BACKEND_SDL) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also frees SDL's own helpers
  }
  if (mouse_grabbed && host_backend == HOST_BACKEND_SDL) SDL_SetRelativeMouseMode(SDL_FALSE);
  mouse_grabbed = relative_refused = refuse_relative = 0;
  mouse_x = mouse_y = mouse_buttons = 0;
  mouse_inside = 1;
  touch_finger = -1;
  host_headless_screen(1920, 1080, 1920, 1080);
  sdl_texture = nullptr;
  sdl_renderer = nullptr;
  sdl_window = nullptr;
  tex_w = tex_h = 0;
  window_open = 0;
  back_buffer.clear();
  back_buffer.shrink_to_fit();
  client_w = client_h = 0;
  pending.clear();
  timed.clear();
}

int32_t host_window_is_open() { return window_open; }

uint32_t* host_backbuffer(int32_t* width, int32_t* height) {
  if (width) *width = client_w;
  if (height) *height = client_h;
  if (!window_open || back_buffer.empty()) return nullptr;
  return back_buffer.data();
}

void host_window_show(int32_t top, int32_t bottom) {
  if (!window_open) return;
  ++host_present_count;
  if (top < 0) top = 0;
  if (bottom > client_h) bottom = client_h;
  if (top >= bottom) {
    top = 0;
    bottom = client_h;
  }
  host_last_show_top = top;
  host_last_show_bottom = bottom;
  if (host_show_hook) host_show_hook();
  if (host_backend != HOST_BACKEND_SDL || back_buffer.empty()) return;
  if (!sdl_texture || tex_w != client_w || tex_h != client_h) {
    if (sdl_texture) SDL_DestroyTexture(sdl_texture);
    sdl_texture = SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_XRGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, client_w, client_h);
    if (!sdl_texture) return;  // tried again at the next presentation
    tex_w = client_w;
    tex_h = client_h;
    top = 0;  // a new texture holds nothing yet: fill all of it
    bottom = client_h;
  }
  // Only the changed rows go to the texture; the texture keeps the others.
  SDL_Rect band{0, top, client_w, bottom - top};
  SDL_UpdateTexture(sdl_texture, &band, back_buffer.data() + size_t(top) * size_t(client_w),
                    client_w * 4);
  SDL_RenderClear(sdl_renderer);
  SDL_RenderCopy(sdl_renderer, sdl_texture, nullptr, nullptr);
  SDL_RenderPresent(sdl_renderer);
}

void host_window_set_fullscreen(int32_t on) {
  if (sdl_window) SDL_SetWindowFullscreen(sdl_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int32_t host_window_has_focus() { return window_focus; }

void host_push_event(const HostEvent& ev) {
  if (ev.type == HOST_EVENT_FOCUS_LOST) window_focus = 0;
  if (ev.type == HOST_EVENT_FOCUS_GAINED) window_focus = 1;
  pending.push_back(ev);
}

void host_push_event_at(uint32_t due_ms, const HostEvent& ev) {
  auto at = timed.end();
  while (at != timed.begin() && int32_t(due_ms - std::prev(at)->due_ms) < 0) --at;
  timed.insert(at, TimedEvent{due_ms, ev});
}

// A pushed event, as it is taken: mouse events move the headless pointer and its
// buttons (as SDL's own pointer state follows the events it delivers), a motion or an
// entry puts it over the client area and a leave takes it away; focus events set the
// focus (pushed at once, they already did).
static void follow_event(const HostEvent& ev) {
  if (ev.type == HOST_EVENT_FOCUS_LOST) window_focus = 0;
  if (ev.type == HOST_EVENT_FOCUS_GAINED) window_focus = 1;
  if (ev.type == HOST_EVENT_MOUSE_LEAVE) mouse_inside = 0;
  if (ev.type == HOST_EVENT_MOUSE_ENTER || ev.type == HOST_EVENT_MOUSE_MOTION) mouse_inside = 1;
  if (ev.type == HOST_EVENT_MOUSE_MOTION || ev.type == HOST_EVENT_MOUSE_BUTTON) {
    mouse_x = ev.x;
    mouse_y = ev.y;
  }
  if (ev.type == HOST_EVENT_MOUSE_BUTTON)
    mouse_buttons = ev.down ? (mouse_buttons | ev.code) : (mouse_buttons & ~ev.code);
}

void host_headless_focus(int32_t focused) {
  HostEvent ev{};
  ev.type = focused ? HOST_EVENT_FOCUS_GAINED : HOST_EVENT_FOCUS_LOST;
  host_push_event(ev);
}

void host_mouse_grab(int32_t on) {
  on = on ? 1 : 0;
  if (on == mouse_grabbed) return;
  mouse_grabbed = on;
  if (host_backend != HOST_BACKEND_SDL || !sdl_window) return;
  if (on) {
    // Without relative mode the pointer is confined to the window and its place on
    // the desktop is reported instead (absolute reports).
    relative_refused = refuse_relative || SDL_SetRelativeMouseMode(SDL_TRUE) != 0;
    if (relative_refused) SDL_SetWindowGrab(sdl_window, SDL_TRUE);
  } else {
    if (relative_refused) SDL_SetWindowGrab(sdl_window, SDL_FALSE);
    else SDL_SetRelativeMouseMode(SDL_FALSE);
    relative_refused = 0;
  }
}

int32_t host_mouse_grabbed() { return mouse_grabbed; }

void host_refuse_relative_mode(int32_t on) { refuse_relative = on ? 1 : 0; }

void host_show_cursor(int32_t on) {
  if (host_backend == HOST_BACKEND_SDL && sdl_window) SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}

int32_t host_mouse_state(int32_t* x, int32_t* y) {
  if (host_backend == HOST_BACKEND_SDL && sdl_window) {
    int mx = 0, my = 0;
    Uint32 b = SDL_GetMouseState(&mx, &my);
    // SDL keeps the last place inside once the pointer has left the window.
    if (!mouse_grabbed && SDL_GetMouseFocus() != sdl_window) mx = my = -1;
    if (x) *x = mx;
    if (y) *y = my;
    return ((b & SDL_BUTTON_LMASK) ? 1 : 0) | ((b & SDL_BUTTON_RMASK) ? 2 : 0) |
           ((b & SDL_BUTTON_MMASK) ? 4 : 0);
  }
  const int32_t away = !mouse_inside && !mouse_grabbed;
  if (x) *x = away ? -1 : mouse_x;
  if (y) *y = away ? -1 : mouse_y;
  return mouse_buttons;
}

int32_t host_mouse_present() { return window_open; }

// The bounds of the primary screen or of the whole desktop (the union of every
// screen); 0 when SDL cannot give them.
static int32_t sdl_screen_bounds(int32_t desktop, SDL_Rect* r) {
  if (SDL_GetDisplayBounds(0, r) != 0 || r->w < 1 || r->h < 1) return 0;
  int n = desktop ? SDL_GetNumVideoDisplays() : 1;
  for (int i = 1; i < n; ++i) {
    SDL_Rect d;
    if (SDL_GetDisplayBounds(i, &d) != 0) continue;
    SDL_UnionRect(r, &d, r);
  }
  return 1;
}

int32_t host_screen_size(int32_t desktop, int32_t* w, int32_t* h) {
  int32_t rw = desktop ? desktop_w : screen_w, rh = desktop ? desktop_h : screen_h;
  if (host_backend == HOST_BACKEND_SDL) {
    SDL_Rect r{};
    if (!window_open || !sdl_screen_bounds(desktop, &r)) rw = rh = 0;
    else rw = r.w, rh = r.h;
  }
  if (rw < 1 || rh < 1) rw = rh = 0;
  if (w) *w = rw;
  if (h) *h = rh;
  return rw > 0;
}

void host_headless_screen(int32_t primary_w, int32_t primary_h, int32_t whole_w, int32_t whole_h) {
  screen_w = primary_w;
  screen_h = primary_h;
  desktop_w = whole_w;
  desktop_h = whole_h;
}

void host_request_capture() { capture_requested = 1; }

static void on_capture_signal(int) { capture_requested = 1; }

void host_install_capture_signal() {
  struct sigaction sa{};
  sa.sa_handler = on_capture_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
}

void host_headless_resize(int32_t cw, int32_t ch) {
  if (!window_open || host_backend != HOST_BACKEND_HEADLESS) return;
  resize_back_buffer(cw, ch);
  HostEvent ev{};
  ev.type = HOST_EVENT_RESIZE;
  pending.push_back(ev);
}

// An absolute report of a point of the window (fx, fy: 0..1 of its width and height)
// as a place across the whole desktop; a bad report when it cannot be placed.
static void absolute_report(float fx, float fy, int32_t report_size, HostEvent* ev) {
  SDL_Rect desk{};
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ev->dy = report_size;
  if (!std::isfinite(fx) || !std::isfinite(fy)) {
    ev->type = HOST_EVENT_MOUSE_BAD_REPORT;
    ev->code = HOST_REPORT_BAD_POSITION;
    return;
  }
  if (!sdl_screen_bounds(1, &desk)) {
    ev->type = HOST_EVENT_MOUSE_BAD_REPORT;
    ev->code = HOST_REPORT_NO_SCREEN;
    return;
  }
  SDL_GetWindowPosition(sdl_window, &wx, &wy);
  SDL_GetWindowSize(sdl_window, &ww, &wh);
  double px = wx + double(fx) * ww - desk.x, py = wy + double(fy) * wh - desk.y;
  auto norm = [](double v, int size) {
    double n = v * 65535.0 / size;
    return int32_t(n < 0 ? 0 : n > 65535 ? 65535 : n);
  };
  ev->type = HOST_EVENT_MOUSE_ABSOLUTE;
  ev->code = HOST_POINTER_DESKTOP;
  ev->dy = 0;
  ev->x = norm(px, desk.w);
  ev->y = norm(py, desk.h);
}

// Translates one SDL event; 0 when it is of no interest.
static int32_t translate(const SDL_Event& e, HostEvent* ev) {
  *ev = HostEvent{};
  switch (e.type) {
    case SDL_QUIT:
      ev->type = HOST_EVENT_QUIT;
      return 1;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint8_t code = host_key_to_set1(e.key.keysym.scancode);
      if (!code) return 0;
      ev->type = HOST_EVENT_KEY;
      ev->code = code;
      ev->down = e.type == SDL_KEYDOWN;
      ev->repeat = e.key.repeat ? 1 : 0;
      ev->alt = (SDL_GetModState() & KMOD_ALT) ? 1 : 0;
      SDL_Keycode k = SDL_GetKeyFromScancode(e.key.keysym.scancode);
      ev->ch = (k >= 32 && k < 127) || k == SDLK_RETURN || k == SDLK_BACKSPACE || k == SDLK_TAB ||
                       k == SDLK_ESCAPE
                   ? int32_t(k)
                   : 0;
      return 1;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int w = 0, h = 0;
          SDL_GetWindowSize(sdl_window, &w, &h);
          resize_back_buffer(w, h);
          ev->type = HOST_EVENT_RESIZE;
          return 1;
        }
        case SDL_WINDOWEVENT_EXPOSED:
          ev->type = HOST_EVENT_EXPOSE;
          return 1;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          window_focus = 0;
          ev->type = HOST_EVENT_FOCUS_LOST;
          return 1;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          window_focus = 1;
          ev->type = HOST_EVENT_FOCUS_GAINED;
          return 1;
        case SDL_WINDOWEVENT_CLOSE:
          ev->type = HOST_EVENT_QUIT;
          return 1;
        case SDL_WINDOWEVENT_ENTER:
          ev->type = HOST_EVENT_MOUSE_ENTER;
          return 1;
        case SDL_WINDOWEVENT_LEAVE:
          ev->type = HOST_EVENT_MOUSE_LEAVE;
          return 1;
      }
      return 0;
    case SDL_MOUSEMOTION:
      // While grabbed, a touch arrives as its own absolute reports (below): the mouse
      // motion SDL makes of it would count it twice.
      if (mouse_grabbed && e.motion.which == SDL_TOUCH_MOUSEID) return 0;
      if (mouse_grabbed && relative_refused) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(sdl_window, &ww, &wh);
        absolute_report((e.motion.x + 0.5f) / float(ww > 0 ? ww : 1),
                        (e.motion.y + 0.5f) / float(wh > 0 ? wh : 1), int32_t(sizeof e.motion), ev);
        return 1;
      }
      ev->type = HOST_EVENT_MOUSE_MOTION;
      ev->dx = e.motion.xrel;
      ev->dy = e.motion.yrel;
      ev->x = e.motion.x;
      ev->y = e.motion.y;
      return 1;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      // A touch screen (or a touch device SDL cannot name) gives where it is touched,
      // one finger at a time; a touch pad moves the mouse pointer instead.
      if (SDL_GetTouchDeviceType(e.tfinger.touchId) == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE ||
          SDL_GetTouchDeviceType(e.tfinger.touchId) == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE)
        return 0;
      if (e.type == SDL_FINGERDOWN && touch_finger < 0) touch_finger = int64_t(e.tfinger.fingerId);
      if (int64_t(e.tfinger.fingerId) != touch_finger) return 0;
      if (e.type == SDL_FINGERUP) {
        touch_finger = -1;
        return 0;
      }
      absolute_report(e.tfinger.x, e.tfinger.y, int32_t(sizeof e.tfinger), ev);
      return 1;
    case SDL_MOUSEWHEEL:
      // SDL counts whole notches; the system counts 120 units per notch.
      ev->type = HOST_EVENT_MOUSE_WHEEL;
      ev->dy = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * 120;
      return ev->dy != 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ev->type = HOST_EVENT_MOUSE_BUTTON;
      ev->code = e.button.button == SDL_BUTTON_LEFT    ? 1
                 : e.button.button == SDL_BUTTON_RIGHT ? 2
                 : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                        : 0;
      ev->down = e.type == SDL_MOUSEBUTTONDOWN;
      ev->x = e.button.x;
      ev->y = e.button.y;
      return ev->code != 0;
  }
  return 0;
}

int32_t host_poll_event(HostEvent* ev) {
  if (capture_requested) {
    capture_requested = 0;
    *ev = HostEvent{};
    ev->type = HOST_EVENT_TEST_CAPTURE;
    return 1;
  }
  uint32_t now = timed.empty() ? 0 : host_ticks_ms();
  while (!timed.empty() && int32_t(now - timed.front().due_ms) >= 0) {
    pending.push_back(timed.front().ev);
    timed.pop_front();
  }
  if (!pending.empty()) {
    *ev = pending.front();
    pending.pop_front();
    follow_event(*ev);
    return 1;
  }
  if (host_backend != HOST_BACKEND_SDL || !window_open) return 0;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (translate(e, ev)) return 1;
  return 0;
}

void host_message_box(const char* caption, const char* text) {
  if (host_backend == HOST_BACKEND_SDL &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, sdl_window) == 0)
    return;
  fprintf(stderr, "%s: %s\n", caption, text);
}
