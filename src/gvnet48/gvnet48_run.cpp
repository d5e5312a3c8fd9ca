/*
 * Runs one board offline from the command line and can save the result as a WAV file. The script
 * is parsed into a time-sorted list before the engine starts, so a bad script exits with nothing
 * to shut down. The main loop then alternates between handing over the writes that are due and
 * pulling one sample, collecting the PCM in memory. The file is written only after the engine has
 * been shut down.
 */
#include "gvnet48/gvnet48_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gvnet48/gvnet48.h"

std::vector<Gvnet48ScriptWrite> gvnet48_parse_script(const std::string &text) {
    std::vector<Gvnet48ScriptWrite> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream ls(line);
        std::string t, port, value, extra;
        ls >> t >> port >> value;
        char *end = nullptr;
        Gvnet48ScriptWrite w{};
        // Exactly three fields are accepted; each later check runs only if the earlier ones
        // passed, and each number must use up its whole token.
        bool ok = !value.empty() && !(ls >> extra);
        if (ok) {
            w.time = std::strtod(t.c_str(), &end);
            // strtod also accepts "inf" and "nan", which could not be ordered or turned into a
            // cycle count.
            ok = *end == 0 && std::isfinite(w.time) && w.time >= 0;
        }
        if (ok) {
            // Base 0 takes the radix from the prefix, so 0x10 is 16 and 010 is octal 8.
            w.port = static_cast<int32_t>(std::strtol(port.c_str(), &end, 0));
            ok = *end == 0 && w.port >= 0 && w.port <= 3;
        }
        if (ok) {
            const long v = std::strtol(value.c_str(), &end, 0);
            ok = *end == 0 && v >= 0 && v <= 255;
            w.value = static_cast<int32_t>(v);
        }
        if (!ok) throw std::runtime_error("bad write line: " + line);
        out.push_back(w);
    }
    // Stability matters: writes with equal times keep their script order, so a register select
    // stays ahead of the data write that follows it.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.time < b.time; });
    return out;
}

namespace {

// Bytes go out low first whatever the host's byte order, as WAV requires.
void put16(std::FILE *f, uint32_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE *f, uint32_t v) {
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

// Circuit names win over game numbers. The empty name needs its own test, because strtol leaves
// *end at 0 for it and it would pass as game 0.
const Gvnet48Board *board_named(const std::string &name) {
    for (int i = 0; i < gvnet48_board_count; i++)
        if (name == gvnet48_boards[i].circuit) return &gvnet48_boards[i];
    char *end = nullptr;
    const long game = std::strtol(name.c_str(), &end, 10);
    return (!name.empty() && *end == 0) ? gvnet48_find_board(static_cast<int32_t>(game)) : nullptr;
}

}  // namespace

bool gvnet48_write_wav(const std::string &path, const std::vector<int16_t> &samples, int32_t rate) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples. 22050 samples make 44100 data bytes and a size of 44136.
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, static_cast<uint32_t>(rate));
    put32(f, static_cast<uint32_t>(rate) * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (int16_t s : samples) put16(f, static_cast<uint16_t>(s));
    const bool ok = !std::ferror(f);
    // fclose stands first so that the file is closed even after a write error; it also reports a
    // failed final flush.
    return std::fclose(f) == 0 && ok;
}

int gvnet48_run_main(int argc, char **argv) {
    std::string board, script, wav;
    double seconds = 1.0;
    int32_t rate = 22050;
    bool reference = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // An option that needs a value but comes last matches no branch and ends in the usage
        // message.
        const bool has_value = i + 1 < argc;
        if (a == "--board" && has_value) board = argv[++i];
        else if (a == "--seconds" && has_value) seconds = std::atof(argv[++i]);
        else if (a == "--script" && has_value) script = argv[++i];
        else if (a == "--wav" && has_value) wav = argv[++i];
        else if (a == "--rate" && has_value) rate = std::atoi(argv[++i]);
        else if (a == "--reference") reference = true;
        else {
            std::fprintf(stderr, "usage: circuit_run --board NAME|GAME --seconds S [--script w.txt] [--wav out.wav] "
                                 "[--rate R] [--reference]\n");
            return 2;
        }
    }
    const Gvnet48Board *b = board_named(board);
    // Written as !(seconds > 0) so that NaN is refused too; text that atof cannot read becomes 0
    // and is caught here as well.
    if (!b || !(seconds > 0) || seconds > 3600 || rate <= 0) {
        std::fprintf(stderr, "circuit_run: unknown board \"%s\" or bad --seconds/--rate\n", board.c_str());
        return 2;
    }
    std::vector<Gvnet48ScriptWrite> writes;
    if (!script.empty()) {
        std::ifstream in(script);
        if (!in) {
            std::fprintf(stderr, "circuit_run: cannot read %s\n", script.c_str());
            return 1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        try {
            writes = gvnet48_parse_script(ss.str());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "circuit_run: %s: %s\n", script.c_str(), e.what());
            return 1;
        }
    }
    if (reference) setenv("VLD_NETLIST_REFERENCE48", "1", 1);
    if (!gvnet48_init(b->game, rate)) return 1;
    const long long n = std::llround(seconds * rate);
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<std::size_t>(n));
    std::size_t wi = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long long s = 0; s < n; s++) {
        // Writes are handed over one sample ahead, as a board's CPU runs ahead of its sound.
        const double horizon = static_cast<double>(s + 1) / rate;
        // wi only moves forward, which relies on the sorted list. At 22050 Hz a write at 0.00005 s
        // misses the first horizon (about 0.000045) and goes out before the second sample; writes
        // at or after the end of the run are not sent.
        for (; wi < writes.size() && writes[wi].time < horizon; wi++) {
            // Converting through 64 bits keeps the cast defined when the count exceeds 32 bits;
            // the stamp passed on then wraps modulo 2^32.
            const uint64_t cycles = static_cast<uint64_t>(writes[wi].time * b->write_clock);
            gvnet48_write(static_cast<uint32_t>(cycles), writes[wi].port, writes[wi].value);
        }
        const double v = std::clamp(static_cast<double>(gvnet48_sample()), -1.0, 1.0);
        // After the clamp, full scale maps to 32767 and -32767, so the cast cannot overflow.
        pcm.push_back(static_cast<int16_t>(std::lround(v * 32767.0)));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gvnet48_print_stats();
    // The realtime figure is simulated seconds per elapsed second: 10 s rendered in 2 s prints
    // 5.00x.
    std::fprintf(stderr, "circuit_run board=%s seconds=%g samples=%lld realtime=%.2fx\n", b->circuit, seconds, n,
                 wall > 0 ? seconds / wall : 0.0);
    gvnet48_shutdown();
    if (!wav.empty() && !gvnet48_write_wav(wav, pcm, rate)) {
        std::fprintf(stderr, "circuit_run: cannot write %s\n", wav.c_str());
        return 1;
    }
    return 0;
}
