// A small System 16-type machine for the fuzz targets of the machine's files (save
// states, input movies, SRAM and NVRAM): one 64 KB code bank, plain banks for work
// RAM (0xFF), I/O (0xC4), tile map (0x40), text (0x41), sprites (0x44) and palette
// (0x84), the define values that name them, and every module in its start state.
// Its files live in a fresh folder of their own under /tmp. Program exits become a
// thrown FuzzExit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "cpu68k/m68k.h"
#include "fuzz_m68k_tables.h"
#include "module_reset.h"
#include "small_machine.h"

struct FuzzExit {
    int code;
};

struct FuzzMachine : SmallMachine {
    std::string folder;  // ends in "/"

    FuzzMachine() {
        char tmpl[] = "/tmp/vld_fuzz_XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        folder = std::string(tmpl) + "/";
        reset();
    }

    // The machine as a fresh start-up leaves it, with deterministic contents. The first
    // call builds it and keeps a copy of the 68000's tables and the banks; later calls
    // put that copy back (rebuilding the tables took most of each input's time).
    void reset() {
        emu_exit_hook = [](int c) { throw FuzzExit{c}; };
        reset_machine_modules();
        gcs_check_mode = 0;
        if (banks.empty()) {
            build_map(0);
            for (size_t i = 0; i < 0x10000; i++) {
                work[i] = static_cast<uint8_t>(i * 7);
                vid[i] = static_cast<uint8_t>(i * 3);
                pal[i] = static_cast<uint8_t>(i);
            }
            for (auto* b : bank_list()) banks.push_back(*b);
            tables = std::make_unique<Tables>();
            tables->keep();
        } else {
            // Same sizes, so the copies keep the blocks the tables point at.
            for (size_t i = 0; i < banks.size(); i++) *bank_list()[i] = banks[i];
            tables->restore();
            name_banks();
        }
        for (char* f : {PathSettings.save_folder, PathSettings.ram_folder, PathSettings.pcx_folder,
                        PathSettings.movie_folder})
            std::snprintf(f, 80, "%s", folder.c_str());
    }

    // n CPUs sharing the code bank, each with its own stack.
    void use_cpus(int32_t n) {
        board16_cpu_count = n;
        board16_current_cpu = 0;
        for (int32_t i = 0; i < n; i++) {
            CpuSlot& s = board16_cpu_slots[i];
            s = CpuSlot{};
            s.code = code.data();
            s.code_banks = 1;
            s.regs[15] = 0xFF8000 - 0x1000 * static_cast<uint32_t>(i);
            s.pc = 0x400;
        }
    }

    std::string path(const char* name) const { return folder + name; }

    // The 68000's memory map, opcode table and registers as build_map leaves them.
    struct Tables {
        FuzzM68kMap map;
        M68kOpHandler dispatch[65536], saved_cmpi, saved_rte;
        uint8_t *code_base, *unmapped;
        M68kContext ctx;

        void keep() {
            map.keep();
            FuzzM68kMap::copy(dispatch, m68k_dispatch);
            saved_cmpi = m68k_fd1094_saved_cmpi, saved_rte = m68k_fd1094_saved_rte;
            code_base = m68k_code_base, unmapped = m68k_unmapped_block;
            ctx = m68k_ctx;
        }
        void restore() const {
            map.restore();
            FuzzM68kMap::copy(m68k_dispatch, dispatch);
            m68k_fd1094_saved_cmpi = saved_cmpi, m68k_fd1094_saved_rte = saved_rte;
            m68k_code_base = code_base, m68k_unmapped_block = unmapped;
            m68k_ctx = ctx;
        }
    };
    std::vector<std::vector<uint8_t>*> bank_list() { return {&code, &work, &io, &vid, &pal, &txt, &spr}; }
    std::vector<std::vector<uint8_t>> banks;  // their start contents
    std::unique_ptr<Tables> tables;


    std::vector<uint8_t> read(const char* name) const {
        std::vector<uint8_t> out;
        if (FILE* f = std::fopen(path(name).c_str(), "rb")) {
            uint8_t buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
            std::fclose(f);
        }
        return out;
    }
    void write(const char* name, const std::vector<uint8_t>& data) const {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        if (!f) std::abort();
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
};

// The edits a fuzz input makes to a valid file: 4-byte groups (offset high, middle
// and low byte, modulo the file's length, then the new value); a final group of one
// to three bytes shortens the file by one, lengthens it by one, or by its last byte.
inline std::vector<uint8_t> fuzz_apply_edits(std::vector<uint8_t> file, const uint8_t* data, size_t size) {
    size_t i = 0;
    for (; i + 4 <= size && !file.empty(); i += 4) {
        size_t at = (static_cast<size_t>(data[i]) << 16 | data[i + 1] << 8 | data[i + 2]) % file.size();
        file[at] = data[i + 3];
    }
    size_t rest = size - i;
    if (rest == 1 && !file.empty()) file.pop_back();
    if (rest == 2) file.push_back(data[size - 1]);
    if (rest == 3) file.resize(file.size() + data[size - 1]);
    return file;
}
