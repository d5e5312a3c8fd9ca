// Audio output library: registry, device, voices, sound data, error texts and the null driver.
#include "sound/audio_lib.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sound/mixer.h"
#include "sound/wave_out.h"


// Routes the public calls through two tables of function pointers, aud_wave for the output device
// and aud_synth for the voices, which hold copies of the open driver's operations. While no device
// is open both tables are the null driver's, so the calls can go through them without checking for
// a missing function. The working order is aud_initialize, aud_open_device, aud_open_voices, then
// aud_alloc_voice and the voice calls, with aud_update polled to drive the wave half. Voices, data
// and callbacks belong after the open, because the table in force at the time of a call decides
// which driver receives it.
static const char* const aud_error_texts[12] = {
    "Unknown audio system error",
    "Bad channel or sample handle",
    "Invalid parameter passed",
    "Invalid audio system call",
    "Bad audio device identifier",
    "No audio device found",
    "Audio device is busy",
    "Bad audio data format",
    "Not enough memory",
    "Not enough device memory",
    "File not found",
    "Bad file format",
};

// ---------------------------------------------------------------------------------------------
// Null driver: a device called "Silence" that accepts valid calls and plays nothing. Its wave
// update still runs the timer callback at the timer rate, by the calendar clock.

static uint64_t aud_null_calendar_ms() { return static_cast<uint64_t>(time(nullptr)) * 1000u; }
// Read through this pointer at open and again at each update, which works with the difference. The
// default moves in steps of 1000 ms: updates within the same second see no time pass, and the next
// one sees a whole second at once.
uint64_t (*aud_null_time_ms)() = aud_null_calendar_ms;

// Shared by both null halves: the synth calls set the period and the callback, and the wave update
// consumes them.
static struct {
    uint64_t last_ms;              // time of the last update (or of open)
    uint64_t accumulated_ms;       // time not yet given to the timer callback
    uint32_t period_ms;            // timer period (0: no timer)
    AudioTimerCallback timer_cb;   // set by the synth half
} aud_null;

static void aud_null_fill_caps(AudioCaps* caps) {
    memset(caps, 0, sizeof *caps);
    caps->product_id = 0;
    strcpy(caps->name, "Silence");
    caps->formats = 0xFFF;
}

static int aud_null_get_caps(AudioCaps* caps) {
    if (!caps) return AUD_ERR_BAD_PARAM;
    aud_null_fill_caps(caps);
    return AUD_OK;
}
static int aud_null_ping() { return AUD_OK; }
// Restarts the clock but keeps the timer period and callback, so a timer set up before the open
// still runs afterwards.
static int aud_null_wave_open(AudioInfo* info) {
    if (!info) return AUD_ERR_BAD_PARAM;
    aud_null.last_ms = aud_null_time_ms();
    aud_null.accumulated_ms = 0;
    return AUD_OK;
}
static int aud_null_close() { return AUD_OK; }
// Gives at most one callback per update and keeps the remaining time for later ones. With a period
// of 20 ms and a clock step of 1000 ms, the backlog is worked off as one callback in each of the
// next 50 updates.
static int aud_null_wave_update(int) {
    uint64_t now = aud_null_time_ms();
    aud_null.accumulated_ms += now - aud_null.last_ms;
    aud_null.last_ms = now;
    if (aud_null.period_ms && aud_null.accumulated_ms >= aud_null.period_ms) {
        aud_null.accumulated_ms -= aud_null.period_ms;
        if (aud_null.timer_cb) aud_null.timer_cb();
    }
    return AUD_OK;
}
static int aud_null_set_block_callback(AudioBlockCallback) { return AUD_OK; }

static int aud_null_synth_open(AudioInfo* info) { return info ? AUD_OK : AUD_ERR_BAD_PARAM; }
static int aud_null_synth_update(int) { return AUD_OK; }
// Accepts 0 to 31 voices; a request for 32 is refused here although the voice table has 32
// entries.
static int aud_null_open_voices(uint32_t count) { return count < 32 ? AUD_OK : AUD_ERR_BAD_PARAM; }
static int aud_null_close_voices() { return AUD_OK; }
// A null callback is accepted but leaves the earlier one installed; aud_lib_init is what clears
// it.
static int aud_null_set_timer_callback(AudioTimerCallback cb) {
    if (cb) aud_null.timer_cb = cb;
    return AUD_OK;
}
// Treats the rate as beats per minute with 24 ticks a beat: 125 gives 60000 / 3000 = 20 ms. The
// limits keep the period between 78 ms (rate 32) and 9 ms (rate 255), so it never becomes 0, which
// would mean no timer.
static int aud_null_set_timer_rate(uint32_t rate) {
    if (rate < 32 || rate > 255) return AUD_ERR_BAD_PARAM;
    aud_null.period_ms = 60000u / (24u * rate);
    return AUD_OK;
}
static int aud_null_set_mixer_value(uint32_t id, uint32_t) {
    return id >= 1 && id <= 5 ? AUD_OK : AUD_ERR_BAD_PARAM;
}
static int aud_null_data_avail() { return 0; }
static int aud_null_create_data(AudioData* d) { return d ? AUD_OK : AUD_ERR_BAD_PARAM; }
static int aud_null_destroy_data(AudioData* d) { return d ? AUD_OK : AUD_ERR_BAD_PARAM; }
// The sum is taken in 64 bits so that a large offset plus count cannot wrap round and pass the
// length check.
static int aud_null_write_data(AudioData* d, uint32_t offset, uint32_t count) {
    if (!d || !d->handle) return AUD_ERR_BAD_HANDLE;
    // A write that ends exactly at the length is accepted.
    return static_cast<uint64_t>(offset) + count <= d->length ? AUD_OK : AUD_ERR_BAD_PARAM;
}
static int aud_null_prime(uint32_t v, AudioData* d) {
    if (v >= 32 || !d) return AUD_ERR_BAD_HANDLE;
    return AUD_OK;
}
// Serves as both start and stop. Voices are 0-based here, so the range check also catches handle
// 0, which the public calls turn into 0xFFFFFFFF.
static int aud_null_voice_op(uint32_t v) { return v >= 32 ? AUD_ERR_BAD_HANDLE : AUD_OK; }
static int aud_null_set_position(uint32_t v, uint32_t s) {
    if (v >= 32) return AUD_ERR_BAD_HANDLE;
    return s <= 1048576 ? AUD_OK : AUD_ERR_BAD_PARAM;
}
static int aud_null_set_frequency(uint32_t v, uint32_t hz) {
    if (v >= 32) return AUD_ERR_BAD_HANDLE;
    return hz >= 512 && hz <= 524288 ? AUD_OK : AUD_ERR_BAD_PARAM;
}
static int aud_null_set_volume(uint32_t v, uint32_t vol) {
    if (v >= 32) return AUD_ERR_BAD_HANDLE;
    return vol <= 64 ? AUD_OK : AUD_ERR_BAD_PARAM;
}
static int aud_null_set_panning(uint32_t v, uint32_t pan) {
    if (v >= 32) return AUD_ERR_BAD_HANDLE;
    return pan <= 255 ? AUD_OK : AUD_ERR_BAD_PARAM;
}
static int aud_null_get_zero(uint32_t v, uint32_t* out) {
    if (v >= 32) return AUD_ERR_BAD_HANDLE;
    if (!out) return AUD_ERR_BAD_PARAM;
    *out = 0;
    return AUD_OK;
}
static int aud_null_get_status(uint32_t v, uint32_t* out) {
    if (v >= 32) return AUD_ERR_BAD_HANDLE;
    if (!out) return AUD_ERR_BAD_PARAM;
    *out = 1;  // stopped
    return AUD_OK;
}

// Filled by position, so the order must follow AudioWaveOps.
static const AudioWaveOps aud_null_wave_ops = {
    aud_null_get_caps, aud_null_ping, aud_null_wave_open, aud_null_close,
    aud_null_wave_update, aud_null_set_block_callback,
};

// Also filled by position, and several neighbours have the same signature, so the compiler would
// not notice a swap. The repeated entries are start and stop, then the position, frequency, volume
// and panning getters.
static const AudioSynthOps aud_null_synth_ops = {
    aud_null_get_caps, aud_null_ping, aud_null_synth_open, aud_null_close,
    aud_null_synth_update, aud_null_open_voices, aud_null_close_voices,
    aud_null_set_timer_callback, aud_null_set_timer_rate, aud_null_set_mixer_value,
    aud_null_data_avail, aud_null_create_data, aud_null_destroy_data, aud_null_write_data,
    aud_null_prime, aud_null_voice_op, aud_null_voice_op, aud_null_set_position,
    aud_null_set_frequency, aud_null_set_volume, aud_null_set_panning, aud_null_get_zero,
    aud_null_get_zero, aud_null_get_zero, aud_null_get_zero, aud_null_get_status,
};

const AudioDriver aud_null_driver = {&aud_null_wave_ops, &aud_null_synth_ops};

// Library state; the null tables are in force from the start.
const AudioDriver* aud_drivers[AUD_MAX_DRIVERS];
uint32_t aud_device_id = AUD_NO_DEVICE;
// A copy of the driver's table, not a pointer to it, so the calls need no lookup in the registry.
AudioWaveOps aud_wave = aud_null_wave_ops;
AudioSynthOps aud_synth = aud_null_synth_ops;
uint32_t aud_voice_count;
uint32_t aud_voice_table[AUD_MAX_VOICES];
int aud_update_depth;

// ---------------------------------------------------------------------------------------------
// Registry and device.

static void aud_use_null_tables() {
    aud_wave = aud_null_wave_ops;
    aud_synth = aud_null_synth_ops;
}

static void aud_clear_voice_table() { memset(aud_voice_table, 0, sizeof aud_voice_table); }

// Only resets the variables: it closes no device and frees no sound data. The registry is emptied
// too, so aud_initialize has to run again before a device can be opened.
void aud_lib_init() {
    memset(aud_drivers, 0, sizeof aud_drivers);
    aud_device_id = AUD_NO_DEVICE;
    aud_use_null_tables();
    aud_voice_count = 0;
    aud_clear_voice_table();
    aud_update_depth = 0;
    aud_null = {};
    aud_null_time_ms = aud_null_calendar_ms;
}

// Takes the first slot that is empty or already holds this driver, so registering twice succeeds
// without a second entry. The slot index is the device id; with all eight slots taken by other
// drivers the call fails.
int aud_register_driver(const AudioDriver* driver) {
    for (auto& slot : aud_drivers) {
        if (!slot || slot == driver) {
            slot = driver;
            return AUD_OK;
        }
    }
    return AUD_ERR_NO_MEMORY;
}

int aud_initialize() {
    if (aud_device_id != AUD_NO_DEVICE) return AUD_ERR_BAD_CALL;
    // The null driver goes first so that in an empty registry it gets slot 0, the slot
    // aud_ping_device skips. A driver registered before this call would take that place.
    aud_register_driver(&aud_null_driver);
    aud_register_driver(&aud_wave_driver);
    aud_use_null_tables();
    aud_clear_voice_table();
    return AUD_OK;
}

int aud_driver_count() {
    int n = 0;
    for (auto* d : aud_drivers) n += d != nullptr;
    return n;
}

// The caps are cleared before the id is checked, so a bad id leaves zeros rather than old
// contents. The wave half answers if there is one, otherwise the synth half.
int aud_get_device_caps(uint32_t id, AudioCaps* caps) {
    if (!caps) return AUD_ERR_BAD_PARAM;
    memset(caps, 0, sizeof *caps);
    if (id >= AUD_MAX_DRIVERS || !aud_drivers[id]) return AUD_ERR_BAD_DEVICE;
    const AudioDriver* d = aud_drivers[id];
    if (d->wave) return d->wave->get_caps(caps);
    if (d->synth) return d->synth->get_caps(caps);
    return AUD_ERR_BAD_DEVICE;
}

// Searches from the highest slot down, so the driver registered last is preferred; one answering
// half is enough. On failure the id is left at 0.
int aud_ping_device(uint32_t* id) {
    if (!id) return AUD_ERR_BAD_PARAM;
    *id = 0;
    if (aud_device_id != AUD_NO_DEVICE) return AUD_ERR_BAD_CALL;
    // Slot 0 (the null driver) is never chosen by ping.
    for (uint32_t slot = AUD_MAX_DRIVERS - 1; slot >= 1; slot--) {
        const AudioDriver* d = aud_drivers[slot];
        if (!d) continue;
        if ((d->wave && d->wave->ping() == AUD_OK) || (d->synth && d->synth->ping() == AUD_OK)) {
            *id = slot;
            return AUD_OK;
        }
    }
    return AUD_ERR_NO_DEVICE;
}

// Installs the driver's tables, opens the wave half and then the synth half, and marks the device
// open only when both succeed. On failure the null tables return and the library counts as closed.
int aud_open_device(AudioInfo* info) {
    if (aud_device_id != AUD_NO_DEVICE) return AUD_ERR_BAD_CALL;
    if (!info) return AUD_ERR_BAD_PARAM;
    int err = AUD_OK;
    if (info->device_id == AUD_NO_DEVICE) {
        uint32_t id;
        err = aud_ping_device(&id);
        if (err) return err;
        // Written back for the caller and kept even if the open fails later, so a retry with the
        // same record goes to this slot instead of pinging again.
        info->device_id = id;
    }
    if (info->device_id >= AUD_MAX_DRIVERS || !aud_drivers[info->device_id]) {
        err = AUD_ERR_BAD_DEVICE;
    } else {
        const AudioDriver* d = aud_drivers[info->device_id];
        // A missing half is filled in: silence for the wave, the software mixer for the synth.
        aud_wave = d->wave ? *d->wave : aud_null_wave_ops;
        aud_synth = d->synth ? *d->synth : aud_mix_ops;
        // The wave half comes first because it may lower the format and rate in info, and the
        // synth half must be opened with the values that result.
        err = aud_wave.open(info);
        if (!err) {
            err = aud_synth.open(info);
            // The result of this close is ignored so that the caller gets the synth half's error.
            if (err) aud_wave.close();
        }
    }
    if (err) {
        aud_use_null_tables();
        aud_device_id = AUD_NO_DEVICE;
        return err;
    }
    aud_clear_voice_table();
    aud_device_id = info->device_id;
    return AUD_OK;
}

int aud_close_device() {
    // Cleared first, so an aud_update made while the halves are closing returns at once.
    aud_device_id = AUD_NO_DEVICE;
    int err = aud_synth.close();
    if (!err) err = aud_wave.close();
    aud_use_null_tables();
    aud_clear_voice_table();
    return err;
}

// Polls the wave half only; with no device open it does nothing and reports success.
int aud_update_ex(int value) {
    if (aud_device_id == AUD_NO_DEVICE) return AUD_OK;
    // A block or timer callback may call aud_update itself; without this guard it would re-enter
    // the driver in the middle of its update.
    if (aud_update_depth) return AUD_OK;  // called again from inside a callback
    aud_update_depth++;
    int err = aud_wave.update(value);
    aud_update_depth--;
    return err;
}

int aud_update() { return aud_update_ex(0); }

// These calls go to the table in force. Made before aud_open_device they reach the null driver,
// report success for valid values, and the driver opened later never hears of them.
int aud_set_block_callback(AudioBlockCallback cb) { return aud_wave.set_callback(cb); }
int aud_set_timer_callback(AudioTimerCallback cb) { return aud_synth.set_timer_callback(cb); }
int aud_set_timer_rate(uint32_t rate) { return aud_synth.set_timer_rate(rate); }
int aud_set_mixer_value(uint32_t id, uint32_t value) { return aud_synth.set_mixer_value(id, value); }
int aud_get_data_avail() { return aud_synth.data_avail(); }
int aud_get_version() { return AUD_VERSION; }

// The code is the index into aud_error_texts. A code outside 0 to 11 still yields text 0, together
// with an error result.
int aud_error_text(int code, char* buffer, size_t length) {
    if (!buffer) return AUD_ERR_BAD_PARAM;
    int err = AUD_OK;
    if (code < 0 || code > 11) {
        code = 0;
        err = AUD_ERR_BAD_PARAM;
    }
    if (length) {
        // strncpy adds no terminator when it cuts the text, hence the explicit zero. With length
        // 6, code 10 gives "File " and the terminator; with length 0 the buffer is not touched.
        strncpy(buffer, aud_error_texts[code], length - 1);
        buffer[length - 1] = 0;
    }
    return err;
}

// ---------------------------------------------------------------------------------------------
// Voices. Handles are 1-based; the driver numbers its voices from 0.

int aud_open_voices(uint32_t count) {
    // The table is cleared before the driver is asked, so handles given out earlier are forgotten
    // even if the call fails.
    aud_clear_voice_table();
    int err = aud_synth.open_voices(count);
    if (!err) aud_voice_count = count;
    return err;
}

// Refuses while a handle is still allocated, so the caller has to free its voices first.
int aud_close_voices() {
    for (uint32_t h : aud_voice_table)
        if (h) return AUD_ERR_BAD_CALL;
    aud_clear_voice_table();
    return aud_synth.close_voices();
}

int aud_alloc_voice(uint32_t* handle) {
    if (!handle) return AUD_ERR_BAD_PARAM;
    // Hands out the lowest free handle: with 1 and 3 in use the next is 2. The second limit keeps
    // the index inside the table if a driver opened more than 32 voices.
    for (uint32_t i = 0; i < aud_voice_count && i < AUD_MAX_VOICES; i++) {
        if (!aud_voice_table[i]) {
            aud_voice_table[i] = i + 1;
            *handle = i + 1;
            return AUD_OK;
        }
    }
    return AUD_ERR_NO_MEMORY;
}

// Gives back the reservation only; the voice is not stopped, so call aud_stop_voice first if it
// may still sound.
int aud_free_voice(uint32_t handle) {
    // Handle 0 wraps to 0xFFFFFFFF and fails the range check below.
    uint32_t v = handle - 1;
    if (v >= aud_voice_count || v >= AUD_MAX_VOICES) return AUD_ERR_BAD_HANDLE;
    aud_voice_table[v] = 0;
    return AUD_OK;
}

// Primes the voice, sets the data's own rate and starts it, stopping at the first error. A
// different pitch therefore has to be set after this call.
int aud_play_voice(uint32_t handle, AudioData* data) {
    if (!data) return AUD_ERR_BAD_HANDLE;
    int err = aud_synth.prime_voice(handle - 1, data);
    if (!err) err = aud_synth.set_frequency(handle - 1, data->rate);
    if (!err) err = aud_synth.start_voice(handle - 1);
    return err;
}

// This and the calls below only convert the handle; they do not look in aud_voice_table, and range
// checks are left to the driver.
int aud_prime_voice(uint32_t h, AudioData* d) { return aud_synth.prime_voice(h - 1, d); }
int aud_start_voice(uint32_t h) { return aud_synth.start_voice(h - 1); }
int aud_stop_voice(uint32_t h) { return aud_synth.stop_voice(h - 1); }
int aud_set_voice_position(uint32_t h, uint32_t s) { return aud_synth.set_position(h - 1, s); }
int aud_set_voice_frequency(uint32_t h, uint32_t hz) { return aud_synth.set_frequency(h - 1, hz); }
int aud_set_voice_volume(uint32_t h, uint32_t v) { return aud_synth.set_volume(h - 1, v); }
int aud_set_voice_panning(uint32_t h, uint32_t p) { return aud_synth.set_panning(h - 1, p); }
int aud_get_voice_position(uint32_t h, uint32_t* o) { return aud_synth.get_position(h - 1, o); }
int aud_get_voice_frequency(uint32_t h, uint32_t* o) { return aud_synth.get_frequency(h - 1, o); }
int aud_get_voice_volume(uint32_t h, uint32_t* o) { return aud_synth.get_volume(h - 1, o); }
int aud_get_voice_panning(uint32_t h, uint32_t* o) { return aud_synth.get_panning(h - 1, o); }
int aud_get_voice_status(uint32_t h, uint32_t* o) { return aud_synth.get_status(h - 1, o); }

// ---------------------------------------------------------------------------------------------
// Sound data.

int aud_create_data(AudioData* data) {
    if (!data) return AUD_ERR_BAD_PARAM;
    // Zeroed, so the 4 guard bytes after the data read as silence until the data is written.
    data->data = static_cast<uint8_t*>(calloc(static_cast<size_t>(data->length) + 4, 1));
    if (!data->data) return AUD_ERR_NO_MEMORY;
    int err = aud_synth.create_data(data);
    // The driver refused the data, so the buffer is released here and the caller has only its own
    // record to deal with.
    if (err) {
        free(data->data);
        data->data = nullptr;
    }
    return err;
}

// Frees the buffer even when the driver reports an error. The record itself stays with the caller,
// and its cleared pointer keeps a second call from freeing the buffer twice.
int aud_destroy_data(AudioData* data) {
    if (!data) return AUD_ERR_BAD_HANDLE;
    // Has to come before the free, while the driver can still reach the buffer.
    int err = aud_synth.destroy_data(data);
    free(data->data);
    data->data = nullptr;
    data->handle = 0;
    return err;
}

// Copies nothing: the caller first puts the bytes into data->data, then names the changed range
// here so that the driver can take it over.
int aud_write_data(AudioData* data, uint32_t offset, uint32_t count) {
    if (!data || !data->data) return AUD_ERR_BAD_HANDLE;
    if (!count) return AUD_ERR_BAD_PARAM;
    return aud_synth.write_data(data, offset, count);
}
