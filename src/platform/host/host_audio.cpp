// Host audio device: SDL2 queued output and the headless virtual device.
#include "platform/host/host_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"

uint32_t host_audio_headless_formats = 0xFFF;

static struct {
    bool open;
    uint32_t rate;          // frames per second
    uint32_t frame_bytes;   // bytes per frame
    bool paused;
    // SDL2
    SDL_AudioDeviceID dev;
    // headless
    uint64_t queued;        // bytes queued and not yet played
    uint64_t played;        // frames played since open
    uint64_t last_ns;       // clock at the last advance
    uint64_t frac;          // played time not yet worth a frame, in ns x rate
} host_audio;

static char host_audio_name[30];

bool host_audio_is_headless() { return host_backend == HOST_BACKEND_HEADLESS; }

void host_audio_init() {
    if (host_audio.open) host_audio_close();
    host_audio = {};
    host_audio_headless_formats = 0xFFF;
}

// ---------------------------------------------------------------------------------------------
// Headless play position.

static void host_audio_headless_consume(uint64_t frames) {
    uint64_t avail = host_audio.queued / host_audio.frame_bytes;
    if (frames >= avail) {
        // The queue ran dry: the device idles, and the idle time is not owed to later data.
        frames = avail;
        host_audio.frac = 0;
        host_audio.queued = 0;
    } else {
        host_audio.queued -= frames * host_audio.frame_bytes;
    }
    host_audio.played += frames;
}

static void host_audio_headless_advance() {
    if (!host_audio.open) return;
    uint64_t now = host_now_ns();
    uint64_t delta = now > host_audio.last_ns ? now - host_audio.last_ns : 0;
    host_audio.last_ns = now;
    if (host_audio.paused) return;
    host_audio.frac += delta * host_audio.rate;
    uint64_t frames = host_audio.frac / 1000000000u;
    host_audio.frac -= frames * 1000000000u;
    if (frames) host_audio_headless_consume(frames);
}

uint32_t host_audio_headless_play(uint32_t frames) {
    if (!host_audio.open || !host_audio_is_headless() || host_audio.paused) return 0;
    uint64_t before = host_audio.played;
    host_audio_headless_consume(frames);
    return static_cast<uint32_t>(host_audio.played - before);
}

uint64_t host_audio_headless_played() { return host_audio.played; }

// ---------------------------------------------------------------------------------------------

int host_audio_device_count() {
    if (host_audio_is_headless()) return 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    int n = SDL_GetNumAudioDevices(0);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return n < 0 ? 1 : n;  // -1: the back end cannot list its devices but has a default one
}

const char* host_audio_device_name() {
    if (host_audio_is_headless()) return "Headless audio";
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    const char* drv = SDL_GetCurrentAudioDriver();
    snprintf(host_audio_name, sizeof host_audio_name, "SDL2 audio (%s)", drv ? drv : "default");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return host_audio_name;
}

int host_audio_open(uint32_t rate, uint32_t bits, uint32_t channels) {
    if (host_audio.open) return -1;
    if (!rate || (bits != 8 && bits != 16)) return -1;
    if (channels != 1 && channels != 2 && channels != 4) return -1;
    if (host_audio_is_headless()) {
        host_audio = {};
        host_audio.last_ns = host_now_ns();
    } else {
        // SDL2's four-channel layout is FL FR BL BR; the buses are FL FR FC BC, so the output
        // driver's own downmix is right and SDL's would not be.
        if (channels == 4) return -1;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
        SDL_AudioSpec want{}, have{};
        want.freq = static_cast<int>(rate);
        want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
        want.channels = static_cast<Uint8>(channels);
        uint32_t samples = 64;
        while (samples * 2 <= rate / 80) samples *= 2;  // about 10 ms pulled at a time
        want.samples = static_cast<Uint16>(samples);
        want.callback = nullptr;  // polled: data goes in with SDL_QueueAudio
        SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!dev) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return -1;
        }
        host_audio = {};
        host_audio.dev = dev;
    }
    host_audio.open = true;
    host_audio.rate = rate;
    host_audio.frame_bytes = bits / 8 * channels;
    host_audio.paused = true;
    return 0;
}

void host_audio_close() {
    if (!host_audio.open) return;
    if (host_audio.dev) {
        SDL_CloseAudioDevice(host_audio.dev);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    host_audio = {};
}

bool host_audio_is_open() { return host_audio.open; }

int host_audio_queue(const void* data, uint32_t bytes) {
    if (!host_audio.open) return -1;
    if (host_audio.dev) return SDL_QueueAudio(host_audio.dev, data, bytes) == 0 ? 0 : -1;
    host_audio_headless_advance();
    host_audio.queued += bytes;
    return 0;
}

uint32_t host_audio_queued_bytes() {
    if (!host_audio.open) return 0;
    if (host_audio.dev) return SDL_GetQueuedAudioSize(host_audio.dev);
    host_audio_headless_advance();
    return static_cast<uint32_t>(std::min<uint64_t>(host_audio.queued, 0xFFFFFFFFu));
}

int host_audio_pause(int pause) {
    if (!host_audio.open) return -1;
    if (host_audio.dev) {
        SDL_PauseAudioDevice(host_audio.dev, pause ? 1 : 0);
    } else {
        host_audio_headless_advance();  // time up to now counts in the old state
        if (!pause && host_audio.paused) host_audio.frac = 0;
    }
    host_audio.paused = pause != 0;
    return 0;
}

void host_audio_clear() {
    if (!host_audio.open) return;
    if (host_audio.dev) {
        SDL_ClearQueuedAudio(host_audio.dev);
    } else {
        host_audio_headless_advance();
        host_audio.queued = 0;
    }
}
