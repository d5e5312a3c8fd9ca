/*
 * Records the input bytes of each frame as a stream of changes behind a machine snapshot, and
 * plays the stream back from the restored snapshot. The state sits in MovieStream plus the path
 * and snapshot held for a running recording. movie_init must come first, since it allocates the
 * buffer both directions share. Recording runs start, one write per frame, stop, and only the stop
 * writes the file; playback runs load, play start, one read per frame. build_snapshot and
 * movie_load walk the same byte layout, so a change to one has to be matched in the other and in
 * snapshot_size.
 */
#include "core/input/movie.h"

#include "boards68k/board16.h"
#include "core/emu_seams.h"
#include "core/rom/rom_memory.h"
#include "core/config/settings.h"
#include "core/state/state_save.h"
#include "cpu68k/m68k.h"
#include "cpuz80/z80.h"
#include "platform/files.h"
#include "sound/sound_seam.h"

#include <cstdlib>
#include <cstring>
#include <vector>

MovieStreamRecord MovieStream;
int32_t movie_state = 0;

namespace {

// Fixed when the recording starts, so changing the slot meanwhile does not redirect the file.
std::string recording_path;           // the movie a running recording will become
std::vector<uint8_t> recording_snap;  // the snapshot taken when it started

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The high nibble gives the size: 0x1F is 1 byte, 0x20 is 2, 0x80 is 16, 0xF0 is 128. Codes below
// 0x10 give 0, which ends playback.
int32_t token_size(uint8_t c) { return c < 0x80 ? c >> 4 : (c & 0xF0) - 0x70; }

// The snapshot sections of a movie: the bank layout of the save states.
struct Section {
    int32_t bank;
    uint32_t offset, length;
};

std::vector<Section> sections() {
    if (board16_cpu_count < 2)
        return {{gcs_def_vid, 0, 65536}, {gcs_def_pal, 0, 65536}, {gcs_def_txt, 0, 4096},
                {gcs_def_spr, 0, 4096}, {0xFF, 0, 65536}};
    // The text section must stay inside its 64 KB bank, so an offset of 0xF800 is pulled back to
    // 0xF000, the last place where 4096 bytes fit.
    uint32_t toff = gcs_def_txtoffset > 0x10000 - 4096 ? 0x10000 - 4096 : gcs_def_txtoffset;
    return {{gcs_def_vid, 0, 65536}, {gcs_def_pal, 0, 16384}, {gcs_def_txt, toff, 4096},
            {gcs_def_spr, 0, 16384}, {0xFF, 0, 65536}};
}

size_t extras_size() {
    size_t total = 0;
    for (int32_t i = 0; i < emu_save_extra_count && i < 10; i++)
        if (emu_save_extra[i].size > 0) total += static_cast<size_t>(emu_save_extra[i].size);
    return total;
}

size_t snapshot_size() {
    int32_t cpus = board16_cpu_count < 2 ? 1 : board16_cpu_count;
    size_t banks = 0;
    for (const Section& s : sections()) banks += s.length;
    // 60 description bytes, 256 per CPU context, the banks, the extras, then a 4-byte marker and
    // the music code. One CPU without extras gives 60 + 256 + 204800 + 5 = 205121.
    return 60 + 256 * static_cast<size_t>(cpus) + banks + extras_size() + 5;
}

void extras_copy(uint8_t* p, bool to_memory) {
    for (int32_t i = 0; i < emu_save_extra_count && i < 10; i++) {
        int32_t size = emu_save_extra[i].size;
        for (int32_t k = 0; k < size; k++) {
            // The bank is looked up for each byte, so an area may cross a 64 KB boundary, and
            // addresses wrap at 24 bits. p moves on even where nothing is mapped, which keeps the
            // later bytes aligned.
            uint32_t a = (emu_save_extra[i].address + static_cast<uint32_t>(k)) & 0xFFFFFF;
            uint8_t* bank = m68k_bank_ptr[a >> 16];
            if (to_memory) {
                if (bank && bank != m68k_unmapped_block) bank[a & 0xFFFF] = *p;
            } else {
                *p = bank ? bank[a & 0xFFFF] : 0xFF;
            }
            p++;
        }
    }
}

// The snapshot a recording starts with, description included.
std::vector<uint8_t> build_snapshot() {
    int32_t previous = -1;
    std::vector<uint8_t> out(snapshot_size(), 0);
    uint8_t* p = out.data();
    std::memcpy(p, MovieStream.description, strnlen(MovieStream.description, 60));
    p += 60;
    if (board16_cpu_count < 2) {
        state_save_cpu_context(p);
        p += 256;
    } else {
        previous = board16_select_cpu(0);
        for (int32_t i = 0; i < board16_cpu_count; i++) {
            board16_select_cpu(i);
            state_save_cpu_context(p);
            p += 256;
        }
    }
    for (const Section& s : sections()) {
        const uint8_t* bank = board16_bank_pointer(s.bank);
        if (bank) std::memcpy(p, bank + s.offset, s.length);
        else std::memset(p, 0xFF, s.length);
        p += s.length;
    }
    // The extras go through m68k_bank_ptr, so they are read with CPU 0 selected; movie_load
    // selects it at the same point before writing them back.
    if (board16_cpu_count >= 2) board16_select_cpu(0);
    extras_copy(p, false);
    p += extras_size();
    put32(p, STATE_FORMAT_WORD);
    p[4] = snd_current_bgm;
    if (previous >= 0) board16_select_cpu(previous);
    return out;
}

int32_t write_token(const uint8_t* bytes, int32_t size) {
    // A token goes in whole or not at all, so a full buffer never leaves a code without its
    // operand.
    if (!MovieStream.buffer || MovieStream.remaining < size) return -1;
    std::memcpy(MovieStream.cursor, bytes, static_cast<size_t>(size));
    MovieStream.cursor += size;
    MovieStream.length += size;
    MovieStream.remaining -= size;
    return 0;
}

}  // namespace

std::string movie_path() {
    std::string path = std::string(PathSettings.movie_folder) + Settings.short_name;
    if (Settings.movie_slot >= 0 && Settings.movie_slot <= 9) return path + ".mo" + std::to_string(Settings.movie_slot);
    return path + ".mov";
}

int32_t movie_init() {
    MovieStream.cursor = nullptr;
    MovieStream.length = MovieStream.remaining = MovieStream.run = 0;
    std::memset(MovieStream.previous, 0, sizeof MovieStream.previous);
    std::free(MovieStream.buffer);
    MovieStream.buffer = static_cast<uint8_t*>(std::calloc(MOVIE_BUFFER_SIZE, 1));
    if (!MovieStream.buffer) return -1;
    MovieStream.recording = 0;
    recording_snap.clear();
    return 0;
}

int32_t movie_shutdown() {
    // A recording still running is ended properly: its stream is written.
    if (MovieStream.recording) movie_record_stop();
    movie_state = 0;
    std::free(MovieStream.buffer);
    MovieStream.buffer = nullptr;
    MovieStream.cursor = nullptr;
    return 0;
}

int32_t movie_record_start(uint8_t* frame, const char* description) {
    MovieStreamRecord& m = MovieStream;
    if (description) {
        std::strncpy(m.description, description, 60);
        m.description[60] = 0;
    }
    m.cursor = m.buffer;
    m.run = 0;
    m.length = 0;
    m.remaining = MOVIE_RECORD_ROOM;
    // Recording and playback both start from sixteen 0xFF bytes, so the first frame stores just
    // the bytes that differ from 0xFF.
    std::memset(m.previous, 0xFF, sizeof m.previous);
    std::memset(frame, 0xFF, 16);
    // An earlier recording still running is dropped; the old movie is kept.
    recording_path = movie_path();
    recording_snap = build_snapshot();
    m.recording = 1;
    return 0;
}

int32_t movie_write_frame(const uint8_t* frame) {
    MovieStreamRecord& m = MovieStream;
    if (std::memcmp(frame, m.previous, 16) == 0) {
        // A repeated frame is only counted. The 256th in a row finds run at 255, writes 0x20 0xFF
        // for the first 255 and leaves 1 pending, since the operand is a single byte.
        if (m.run++ < 255) return 0;
        const uint8_t t[2] = {0x20, 0xFF};
        if (write_token(t, 2) != 0) return -1;
        m.run -= 255;
        return 0;
    }
    if (m.run > 0) {
        const uint8_t t[2] = {0x20, static_cast<uint8_t>(m.run)};
        if (write_token(t, 2) != 0) return -1;
        m.run = 0;
    }
    for (int i = 0; i < 16; i++) {
        // Example: if only byte 0 goes from 0xFF to 0xFE, the frame becomes 21 FE 1F.
        if (frame[i] == m.previous[i]) continue;
        const uint8_t t[2] = {static_cast<uint8_t>(0x21 + i), frame[i]};
        if (write_token(t, 2) != 0) return -1;
    }
    const uint8_t end = 0x1F;
    if (write_token(&end, 1) != 0) return -1;
    std::memcpy(m.previous, frame, 16);
    return 0;
}

int32_t movie_record_stop() {
    MovieStreamRecord& m = MovieStream;
    if (!m.recording) return 0;
    m.recording = 0;
    // Unchanged frames still pending are written too, so playback lasts as long as
    // the recording did.
    if (m.run > 0) {
        const uint8_t t[2] = {0x20, static_cast<uint8_t>(m.run)};
        if (write_token(t, 2) == 0) m.run = 0;
    }
    std::vector<uint8_t> file = std::move(recording_snap);
    recording_snap.clear();
    size_t at = file.size();
    file.resize(at + 4 + static_cast<size_t>(m.length));
    put32(file.data() + at, static_cast<uint32_t>(m.length));
    if (m.length > 0) std::memcpy(file.data() + at + 4, m.buffer, static_cast<size_t>(m.length));
    file_make_folder(PathSettings.movie_folder);
    return file_replace(recording_path.c_str(), file.data(), file.size()) == 0 ? 0 : -1;
}

int32_t movie_load() {
    MovieStreamRecord& m = MovieStream;
    if (m.recording) {  // a running recording is dropped
        m.recording = 0;
        recording_snap.clear();
    }
    if (!m.buffer) return -1;
    // No movie is larger than its snapshot (at most a few MB) and a full stream.
    std::vector<uint8_t> data;
    if (file_read_regular(movie_path().c_str(), 16u << 20, data) != 0) return -1;

    // Exact layout before anything is applied: snapshot, marker, stream length, stream.
    size_t snap = snapshot_size();
    if (data.size() < snap + 4) return -1;
    // The marker sits five bytes before the end of the snapshot, ahead of the music code.
    // snapshot_size uses the running game's CPU count and extras, so the file is measured against
    // the current layout.
    if (get32(data.data() + snap - 5) != STATE_FORMAT_WORD) return -1;
    uint32_t length = get32(data.data() + snap);
    if (length > static_cast<uint32_t>(MOVIE_BUFFER_SIZE) || data.size() != snap + 4 + length) return -1;

    const uint8_t* p = data.data() + 60;
    if (board16_cpu_count < 2) {
        state_load_cpu_context(p);
        p += 256;
    } else {
        int32_t previous = board16_current_cpu;
        for (int32_t i = 0; i < board16_cpu_count; i++) {
            board16_select_cpu(i);
            state_load_cpu_context(p);
            p += 256;
        }
        // Same order as build_snapshot: contexts, banks with the last CPU still selected, then
        // extras with CPU 0. A bank that cannot be written is skipped, but p still passes its
        // bytes.
        for (const Section& s : sections()) {
            uint8_t* bank = board16_bank_pointer(s.bank);
            if (bank && bank != m68k_unmapped_block) std::memcpy(bank + s.offset, p, s.length);
            p += s.length;
        }
        board16_select_cpu(0);
        extras_copy(const_cast<uint8_t*>(p), true);
        p += extras_size();
        board16_select_cpu(previous);
    }
    if (board16_cpu_count < 2) {
        for (const Section& s : sections()) {
            uint8_t* bank = board16_bank_pointer(s.bank);
            if (bank && bank != m68k_unmapped_block) std::memcpy(bank + s.offset, p, s.length);
            p += s.length;
        }
        extras_copy(const_cast<uint8_t*>(p), true);
        p += extras_size();
    }
    uint8_t music = p[4];
    // The command is sent only when the music differs, so a tune already playing is not started
    // again.
    if (music != snd_current_bgm) snd_write_command(music);
    if (board16_cpu_count < 2 && snd_z80_present) z80_exec(1000);

    // Only the stream and its length are set here; movie_play_start still has to place the cursor
    // and the counters before the first read.
    std::memcpy(m.buffer, data.data() + snap + 4, length);
    m.length = static_cast<int32_t>(length);
    return 0;
}

int32_t movie_play_start(uint8_t* frame) {
    MovieStreamRecord& m = MovieStream;
    m.cursor = m.buffer;
    m.run = 0;
    m.remaining = m.length;
    std::memset(m.previous, 0xFF, sizeof m.previous);
    std::memset(frame, 0xFF, 16);
    return 0;
}

int32_t movie_read_frame(uint8_t* frame) {
    MovieStreamRecord& m = MovieStream;
    // A held frame leaves the caller's bytes as they are, so the same frame array has to be passed
    // on each call.
    if (m.run > 0) {
        m.run--;
        return 0;
    }
    if (m.remaining <= 0 || !m.cursor) return -1;
    for (;;) {
        uint8_t c = m.cursor[0];
        int32_t size = token_size(c);
        // A token of size 0 cannot advance; one cut off by the end of the stream
        // has no operand. Either ends playback.
        if (size == 0 || (size >= 2 && m.remaining < 2)) {
            m.remaining = 0;
            return -1;
        }
        uint8_t operand = size >= 2 ? m.cursor[1] : 0;
        m.cursor += size;
        m.remaining -= size;
        int k = c & 0x0F;
        if (k == 15) return 0;
        if (k == 0) {
            // The call that reads the token is itself the first of the run: operand 3 leaves 2 and
            // covers three frames. An operand of 0 still counts as one.
            m.run = operand - 1;
            if (m.run < 0) m.run = 0;
            return 0;
        }
        frame[k - 1] = operand;
        // The stream ended before an end-of-frame code, so the changes gathered so far do not
        // count as a frame.
        if (m.remaining <= 0) return -1;
    }
}
