// Table-driven instruction cases on the flat test map: each case places its words at
// 0x1000, sets up the context, runs a number of instructions and checks the result.
#pragma once
#include <functional>

#include "m68k_test_util.h"

struct InsnCase {
    const char* name;
    std::vector<uint16_t> code;
    std::function<void()> pre;
    std::function<void()> check;
    int count = 1;
};

class M68kInsn : public M68kFlat {
protected:
    void run_cases(const std::vector<InsnCase>& cases) {
        for (const InsnCase& c : cases) {
            SCOPED_TRACE(c.name);
            SetUp();
            uint32_t at = 0x1000;
            for (uint16_t w : c.code) poke16(at, w), at += 2;
            if (c.pre) c.pre();
            m68k_execute(c.count);
            c.check();
        }
    }
    static M68kContext& R() { return m68k_ctx; }
    static void set_ccr(uint32_t v) { m68k_set_sr((m68k_get_sr() & 0xFF00) | v); }
};

// CCR bits: X N Z V C.
constexpr uint32_t X_ = 0x10, N_ = 0x08, Z_ = 0x04, V_ = 0x02, C_ = 0x01;
