// Host audio device: one queued PCM output stream, polled (no callback), with two back ends.
//
// SDL2: SDL_OpenAudioDevice without a callback; data is handed over with SDL_QueueAudio and
// what is still waiting is SDL_GetQueuedAudioSize, from which the output driver derives which
// of its blocks are free. SDL2 has no channel layout for four separate buses FL FR FC BC, so a
// four-channel open is refused there and the output driver mixes the buses down to stereo.
// Headless: nothing is played; a virtual play position consumes the queued bytes at the open
// rate, advanced by the host clock (host_now_ns, the fake clock in tests) while the device
// runs, or by the test (host_audio_headless_play). Capture of what is written is the output
// driver's business. The back end follows the host layer's choice (host_backend).
//
// Public calls: host_audio_is_headless, host_audio_device_count,
// host_audio_device_name, host_audio_open, host_audio_close, host_audio_is_open,
// host_audio_queue, host_audio_queued_bytes, host_audio_pause, host_audio_clear,
// headless only: host_audio_headless_play, host_audio_headless_played,
// host_audio_headless_formats; host_audio_init (start state for tests).
//
// Not emulated: device choice (the default device is used), device hot-plugging, latency
// reporting beyond the queued size.
#pragma once
#include <cstdint>

// True when the host layer runs headless (host_backend).
bool host_audio_is_headless();

// Wave formats the headless device claims (bits as in AudioCaps.formats; 0xFFF = all).
extern uint32_t host_audio_headless_formats;

void host_audio_init();

// Number of output devices (0: none); the name of the default one (or null).
int host_audio_device_count();
const char* host_audio_device_name();

// Opens the device paused: rate in Hz, 8 or 16 bits, 1, 2 or 4 channels. 0 on success, -1
// when the device or the format is not available.
int host_audio_open(uint32_t rate, uint32_t bits, uint32_t channels);
void host_audio_close();
bool host_audio_is_open();

// Appends bytes to the queue. 0 on success, -1 on failure.
int host_audio_queue(const void* data, uint32_t bytes);
// Bytes queued and not yet played.
uint32_t host_audio_queued_bytes();
// Pauses (1) or runs (0) the output; queued data stays. 0 on success.
int host_audio_pause(int pause);
// Drops everything queued.
void host_audio_clear();

// Headless: plays up to `frames` frames now (only while running); returns the frames played.
uint32_t host_audio_headless_play(uint32_t frames);
// Headless: frames played since open (the virtual play position).
uint64_t host_audio_headless_played();
