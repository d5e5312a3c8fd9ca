// Input movies: a machine snapshot followed by the per-frame input stream.
//
// What it models: recording (the snapshot when it starts, the stream of changes
// appended when it stops) and playback (the snapshot restored, then each frame's
// 16-byte input frame rebuilt from the stream); the token stream (0x1F end of
// frame, 0x20 R a run of R unchanged frames, 0x21+i V byte i becomes V; larger
// codes are skipped by their size); the movie file names of the hotkeys and menus.
//
// Public calls: movie_init, movie_shutdown, movie_record_start, movie_write_frame,
// movie_record_stop, movie_load, movie_play_start, movie_read_frame, movie_path;
// movie_state, MovieStream.
//
// Safer than the plain form: a recording is kept in memory and replaces the movie
// file whole when it stops (file_replace; a missing movie folder is made first),
// so the previous movie survives a failed recording; movie_shutdown stops a running recording properly (stream written);
// a movie is read whole and checked for its exact snapshot length, marker and
// stream length before anything is applied, a stored stream longer than the buffer
// or the file is refused, and a token of size 0 ends playback instead of looping.
// The unchanged frames still pending when a recording stops are written as a last
// run token, so playback lasts as long as the recording. Not emulated: the sound
// chips' own state (the snapshot carries only the music code).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int32_t MOVIE_BUFFER_SIZE = 0x40000;
constexpr int32_t MOVIE_RECORD_ROOM = 0x3FFF0;  // sixteen bytes short of the buffer

struct MovieStreamRecord {
    uint8_t* buffer;       // 262,144 bytes, allocated by movie_init
    uint8_t* cursor;       // next byte to write (recording) or read (playback)
    int32_t length;        // stream bytes written / the stored stream length
    int32_t remaining;     // bytes still free (recording) or unread (playback)
    uint8_t previous[16];  // the input frame last written (recording)
    int32_t run;           // unchanged frames pending (recording) / still to hold (playback)
    uint8_t recording;     // 1 while a recording runs
    char description[61];
};
extern MovieStreamRecord MovieStream;
extern int32_t movie_state;  // 0 idle, 1 recording, 2 playing

int32_t movie_init();
int32_t movie_shutdown();
int32_t movie_record_start(uint8_t* frame, const char* description);
int32_t movie_write_frame(const uint8_t* frame);
int32_t movie_record_stop();
int32_t movie_load();
int32_t movie_play_start(uint8_t* frame);
int32_t movie_read_frame(uint8_t* frame);

// "<movie folder><short name>.mov", or ".mo<digit>" for slots 0 to 9.
std::string movie_path();
