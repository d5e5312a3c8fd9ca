// System fonts through SDL2_ttf, loaded at run time.
#include "platform/host/host_font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_window.h"

namespace {

const char* const FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
const char* const FONT_FILES[2][2] = {{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
                                      {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"}};

// decltype takes each signature from the SDL_ttf header without referring to the symbol at link
// time, so the program has no load-time dependency on the library.
struct TtfApi {
  decltype(&TTF_Init) init;
  decltype(&TTF_WasInit) was_init;
  decltype(&TTF_OpenFont) open_font;
  decltype(&TTF_CloseFont) close_font;
  decltype(&TTF_RenderUTF8_Blended) render_blended;
};

int32_t allow_headless;
int32_t load_state;  // 0 not tried, 1 loaded, -1 unavailable
TtfApi ttf;

// Loads the library once. load_state becomes -1 before the first step that can fail, so each early
// return leaves the failure recorded and later calls answer false without trying again.
bool load_library() {
  if (load_state) return load_state > 0;
  load_state = -1;
  // The handle is not kept and never closed, because the pointers in ttf need the library mapped
  // until the process ends.
  void* lib = dlopen("libSDL2_ttf-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  ttf.init = reinterpret_cast<decltype(ttf.init)>(dlsym(lib, "TTF_Init"));
  ttf.was_init = reinterpret_cast<decltype(ttf.was_init)>(dlsym(lib, "TTF_WasInit"));
  ttf.open_font = reinterpret_cast<decltype(ttf.open_font)>(dlsym(lib, "TTF_OpenFont"));
  ttf.close_font = reinterpret_cast<decltype(ttf.close_font)>(dlsym(lib, "TTF_CloseFont"));
  ttf.render_blended = reinterpret_cast<decltype(ttf.render_blended)>(dlsym(lib, "TTF_RenderUTF8_Blended"));
  if (!ttf.init || !ttf.was_init || !ttf.open_font || !ttf.close_font || !ttf.render_blended) return false;
  // TTF_Init counts its calls, so it runs only when TTF_WasInit reports 0.
  if (!ttf.was_init() && ttf.init() != 0) return false;
  load_state = 1;
  return true;
}

bool fonts_wanted() { return host_backend == HOST_BACKEND_SDL || allow_headless; }

}  // namespace

void host_text_allow_headless(int32_t on) { allow_headless = on; }

int32_t host_text_available() {
  // The back end is asked first, so a headless run that does not allow fonts never loads the
  // library.
  if (!fonts_wanted() || !load_library()) return 0;
  for (const auto& pair : FONT_FILES)
    for (const char* name : pair)
      if (access((std::string(FONT_DIR) + name).c_str(), R_OK) == 0) return 1;
  return 0;
}

// Draws white text and keeps only its alpha channel as coverage. out is written only after the
// last step that can fail, so on -1 it still holds what the caller had there.
int32_t host_text_render(const char* utf8, int32_t serif, int32_t bold, int32_t px, HostTextMask* out) {
  if (!utf8 || px < 1 || !fonts_wanted() || !load_library()) return -1;
  std::string file = std::string(FONT_DIR) + FONT_FILES[serif ? 1 : 0][bold ? 1 : 0];
  TTF_Font* font = ttf.open_font(file.c_str(), px);  // 72 dpi: the size is the em in pixels
  if (!font) return -1;
  SDL_Surface* s = ttf.render_blended(font, utf8, SDL_Color{255, 255, 255, 255});
  ttf.close_font(font);
  if (!s) return -1;
  // Converting to ARGB8888 fixes the pixel layout, which puts alpha in the top 8 bits as the shift
  // by 24 below expects.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return -1;
  out->w = argb->w;
  out->h = argb->h;
  out->alpha.assign(size_t(out->w) * size_t(out->h), 0);
  SDL_LockSurface(argb);
  for (int32_t y = 0; y < out->h; ++y) {
    // pitch counts bytes and may be larger than w * 4, so the row address is computed on a byte
    // pointer before the cast.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int32_t x = 0; x < out->w; ++x) out->alpha[size_t(y) * size_t(out->w) + size_t(x)] = uint8_t(row[x] >> 24);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return 0;
}
