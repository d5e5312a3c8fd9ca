// An X server of our own (Xvfb) for the tests that open a real SDL window, and what
// they need to look at it: the X libraries kept loaded, a screenshot of the whole
// server screen (ImageMagick's import) and a search for a picture in it.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The X libraries SDL loads for a window stay loaded, so that what they keep for the
// life of the process is seen as theirs in sanitizer runs.
inline void keep_x_libraries_loaded() {
  for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6",
                          "libXrandr.so.2", "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0",
                          "libXrender.so.1", "libX11-xcb.so.1", "libxcb.so.1", "libXinerama.so.1",
                          "libudev.so.1", "libwayland-client.so.0", "libwayland-cursor.so.0",
                          "libwayland-egl.so.1", "libdecor-0.so.0", "libdbus-1.so.3",
                          "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

// An X server of our own for the SDL smoke test; -displayfd tells when it is ready.
struct Xvfb {
  pid_t pid = -1;
  std::string display;
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return false;
    }
    char buf[32] = {};
    ssize_t n = 0, got;
    while (n < (ssize_t)sizeof buf - 1 && (got = read(fds[0], buf + n, sizeof buf - 1 - n)) > 0) {
      n += got;
      if (memchr(buf, '\n', size_t(n))) break;
    }
    close(fds[0]);
    if (n <= 0) return false;  // the server did not start (its pipe closed)
    display = ":" + std::string(buf, strcspn(buf, "\n"));
    return true;
  }
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// A test's own X server as its display: DISPLAY points at it (and VLD_HEADLESS is
// cleared) until the object goes, when DISPLAY and the renderer choice are put back,
// however the test ends.
struct XvfbDisplay {
  Xvfb server;
  bool started = false, software = false;
  std::string old_display;
  bool start(bool software_renderer) {
    if (!server.start()) return false;
    keep_x_libraries_loaded();
    old_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", server.display.c_str(), 1);
    software = software_renderer;
    if (software) setenv("SDL_RENDER_DRIVER", "software", 1);
    unsetenv("VLD_HEADLESS");
    started = true;
    return true;
  }
  ~XvfbDisplay() {
    if (!started) return;
    if (software) unsetenv("SDL_RENDER_DRIVER");
    if (old_display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", old_display.c_str(), 1);
  }
};

// The screen of the X server as 0x00RRGGBB pixels (ImageMagick's import); empty when
// it cannot be taken.
inline std::vector<uint32_t> x_screenshot(const std::string& display, int32_t w, int32_t h) {
  char name[] = "/tmp/vld_shot_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  std::string cmd = "import -display " + display + " -window root -depth 8 rgb:" + name +
                    " > /dev/null 2>&1";
  std::vector<uint32_t> px;
  if (std::system(cmd.c_str()) == 0) {
    FILE* f = fopen(name, "rb");
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    if (f && fread(rgb.data(), 1, rgb.size(), f) == rgb.size()) {
      px.resize(size_t(w) * size_t(h));
      for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    if (f) fclose(f);
  }
  unlink(name);
  return px;
}

// Whether the cw x ch picture lies in the screen, and where (its top-left corner in
// *at_x, *at_y when asked).
inline bool find_in_screen(const std::vector<uint32_t>& screen, int32_t sw, int32_t sh,
                    const std::vector<uint32_t>& pic, int32_t cw, int32_t ch,
                    int32_t* at_x = nullptr, int32_t* at_y = nullptr) {
  for (int32_t oy = 0; oy + ch <= sh; ++oy)
    for (int32_t ox = 0; ox + cw <= sw; ++ox) {
      bool same = true;
      for (int32_t y = 0; y < ch && same; ++y)
        same = std::memcmp(&screen[size_t(oy + y) * size_t(sw) + size_t(ox)],
                           &pic[size_t(y) * size_t(cw)], sizeof(uint32_t) * size_t(cw)) == 0;
      if (same) {
        if (at_x) *at_x = ox;
        if (at_y) *at_y = oy;
        return true;
      }
    }
  return false;
}

