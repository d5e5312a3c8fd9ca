// Head On discrete sound circuit: a fixed network of 23 discrete nodes (discrete_nodes.h)
// switched by the bits 0-6 of one sound latch, stepped at 48000 Hz. Latch writes are
// time-stamped in CPU cycles (1933560 Hz) and applied at the 48 kHz step that follows
// them; the output is box-averaged down to 22050 Hz samples and hashed (FNV-1a).
//
// Public calls: headon_init (build or rebuild the circuit), headon_write (cycle counter,
// latch value), headon_sample (next 22050 Hz sample), headon_print_stats.
//
// Not emulated: latch bit 7 (unused by the board), anything of the circuit beyond the
// node models (component tolerances, op-amp limits).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "sound/discrete_nodes.h"

class headon_circuit {
public:
    headon_circuit();
    void reset();                 // the reset pass: every node's reset in network order
    double step48k();             // one 48 kHz step; returns gW x 3083.33

    struct queued_write {
        uint64_t sample;
        int32_t value;
    };

    double L[7] = {};             // latch bits 0-6 as 0.0/1.0
    // intermediate values
    double gA = 0, gB = 0, gAB = 0, gC = 0, gD = 0, gE = 0, gF = 0, gM1 = 0, gM1x4 = 0;
    double gG = 0, gH = 0, gGH = 0, gI = 0, gJ = 0, gK = 0, gL = 0, gM2 = 0, gM2x4 = 0, gE1 = 0;
    double gN = 0, gOsc1 = 0, gE4 = 0, gOsc2 = 0, gNot5 = 0, gE5 = 0, gP = 0, gR1 = 0, gQ = 0, gQ5 = 0;
    double gNot2 = 0, gR = 0, gRN = 0, gS = 0, gT = 0, gTN = 0, gU = 0, gV = 0, gV12 = 0, gW = 0;

    std::deque<queued_write> queue;
    uint64_t cycle_base = 0;
    uint32_t last_cycles = 0;
    uint32_t writes = 0;
    uint32_t late = 0;
    uint64_t samples48k = 0;
    double held_value = 0;
    int32_t held_remainder = 0;
    int32_t started = 0;
    uint32_t hash = 0x811c9dc5u;

    discrete_dst_ramp_node A, B, G, H;
    discrete_dsd_555_cc_node C, I;
    discrete_dss_counter_node D, E, F, J, K, Lc;
    discrete_dss_lfsr_noise_node M;
    discrete_dss_inverter_osc_node N, O, P;
    discrete_dsd_555_astbl_node Q;
    discrete_dsd_555_mstbl_node R, T;
    discrete_dst_filter1_node S;
    discrete_dst_sallen_key_node U;
    discrete_dst_mixer_node V, W;

private:
    void apply_latch(int32_t value);
    void derive_after(char node);
    bool m_reset_pass = false;
};

// The one instance (null until headon_init).
extern std::unique_ptr<headon_circuit> headon_instance;

void headon_init();
void headon_write(uint32_t cycles, int32_t value);
int32_t headon_sample();
void headon_print_stats();
