// Head On discrete sound circuit.
#include "sound/headon.h"

#include <cinttypes>
#include <cstdio>

// Runs a fixed chain of nodes whose inputs point at fields of the same object: the latch bits L
// and the g values. headon_write queues each latch value under the index of the 48 kHz step that
// should see it. headon_sample calls step48k as often as it needs, and each step applies the due
// writes before it runs the nodes in HEADON_NODES order. Between nodes derive_after works out the
// combined values, so a node sees upstream results of the same step. headon_init must come first:
// without an instance, writes are dropped and samples are 0.
std::unique_ptr<headon_circuit> headon_instance;

namespace {

constexpr double HEADON_CPU_HZ = 1933560.0;
constexpr double HEADON_OUT_SCALE = 3083.3333333333335;

const discrete_555_cc_desc motor_555 = {0, 12.0, -1, -1, 0.6};
const discrete_lfsr_desc noise_lfsr = {3, 17, 0, 13, 16, 0, 8, 10, 1, 0, 16};
const discrete_inverter_osc_desc inv_osc = {12.0, 0.24, 11.76, 3.6, 8.4, 0.1, 3};
const discrete_inverter_osc_desc inv_osc_logic = {12.0, 0.24, 11.76, 3.6, 8.4, 0.1, 0x14};
const discrete_555_desc astable_555 = {4, 12.0, -1, 11.5};
const discrete_555_desc mono_555 = {0, 12.0, -1, 11.5};
const discrete_sallen_key_desc crash_filter = {15000, 15000, 0, 0, 0, 4.7e-7, 4.7e-8, 0, 0, 0, 0};
const discrete_mixer_desc crash_mixer = {1, {50000, 10000}, {}, {1e-7, 1e-6}, 0, 100000, 0, 0, 0, 1};
const discrete_mixer_desc final_mixer = {
    0, {130000, 130000, 100000, 100000, 100000, 10000}, {}, {0, 0, 0, 0, 4.7e-7, 0}, 0, 100000, 0, 1e-6, 0, 1};

void wire_ramp(discrete_dst_ramp_node& n, const double* dir, double grad, double start, double end, double clamp) {
    n.set_const(0, 1);
    n.set_ref(1, dir);
    n.set_const(2, grad);
    n.set_const(3, start);
    n.set_const(4, end);
    n.set_const(5, clamp);
}

void wire_555cc(discrete_dsd_555_cc_node& n, const double* reset, const double* cv) {
    n.set_ref(0, reset);
    n.set_ref(1, cv);
    n.set_const(2, 10000);
    n.set_const(3, 1e-7);
    n.set_const(4, 0);
    n.set_const(5, 0);
    n.set_const(6, 1000);
}

// derive_after tests the counters with max 2 for exactly 2, so the network relies on max being a
// count that is reached.
void wire_counter(discrete_dss_counter_node& n, const double* clock, double max) {
    n.set_const(0, 1);
    n.set_const(1, 0);
    n.set_ref(2, clock);
    n.set_const(3, 0);
    n.set_const(4, max);
    n.set_const(5, 1);
    n.set_const(6, 0);
    n.set_const(7, 1);
}

void wire_inverter(discrete_dss_inverter_osc_node& n, const double* enable, const double* mod, double r1, double rp,
                   double c, double r2) {
    n.set_ref(0, enable);
    // P has no modulating signal, so its second input is tied to 0.
    if (mod) n.set_ref(1, mod);
    else n.set_const(1, 0);
    n.set_const(2, r1);
    n.set_const(3, rp);
    n.set_const(4, c);
    n.set_const(5, r2);
}

// By the usual 555 formula the pulse lasts about 1.1 x r x c: 470000 with 1e-6 gives 0.52 s, with
// 2.2e-6 about 1.14 s.
void wire_mono(discrete_dsd_555_mstbl_node& n, const double* trigger, double r, double c) {
    n.set_const(0, 1);
    n.set_ref(1, trigger);
    n.set_const(2, r);
    n.set_const(3, c);
}

}  // namespace

// The nodes refer to addresses inside this object, so it must stay where it was built; headon_init
// moves only the owning pointer.
headon_circuit::headon_circuit()
    : C(&motor_555), I(&motor_555), M(&noise_lfsr), N(&inv_osc), O(&inv_osc), P(&inv_osc_logic), Q(&astable_555),
      R(&mono_555), T(&mono_555), U(&crash_filter), V(&crash_mixer, 2), W(&final_mixer, 6) {
    // motor 1: latch bit 6 spins it up, bit 0 shifts its pitch
    wire_ramp(A, &L[6], 0.17142857142857132, 12, 10.8, 12);
    wire_ramp(B, &L[0], 2.5, 0, -2, 0);
    wire_555cc(C, &L[6], &gAB);
    wire_counter(D, &gC, 1);
    wire_counter(E, &gC, 3);
    wire_counter(F, &gC, 2);
    // motor 2: bit 6 and bit 3
    wire_ramp(G, &L[6], 0.17142857142857132, 12, 10.8, 12);
    wire_ramp(H, &L[3], 2.5, 0, -2, 0);
    wire_555cc(I, &L[6], &gGH);
    wire_counter(J, &gI, 1);
    wire_counter(K, &gI, 3);
    wire_counter(Lc, &gI, 2);
    // noise source, 100 kHz shift clock
    M.set_const(0, 1);
    M.set_const(1, 1);
    M.set_const(2, 100000);
    M.set_const(3, 12);
    M.set_const(4, 0);
    M.set_const(5, 6);
    // tyre squeals (bits 1 and 4), the slow sweep and the siren (bit 5)
    wire_inverter(N, &gE1, &gN, 10000, 100000, 4.7e-8, 10000);
    wire_inverter(O, &gE4, &gN, 10000, 100000, 5.7e-8, 10000);
    wire_inverter(P, &gE5, nullptr, 22000, 1000000, 4.7e-7, 10000000);
    Q.set_const(0, 1);
    Q.set_ref(1, &gR1);
    Q.set_const(2, 100000);
    Q.set_const(3, 1e-8);
    Q.set_const(4, -1);
    // crash (bit 2): two monostables gate the noise
    wire_mono(R, &gNot2, 470000, 1e-6);
    S.set_const(0, 1);
    S.set_ref(1, &gRN);
    S.set_const(2, 500);
    S.set_const(3, 2);
    wire_mono(T, &gNot2, 470000, 2.2e-6);
    U.set_const(0, 1);
    U.set_ref(1, &gTN);
    U.set_const(2, 1);
    V.set_const(0, 1);
    V.set_ref(1, &gS);
    V.set_ref(2, &gU);
    W.set_const(0, 1);
    // Inputs 1 to 6 pair with the six entries of final_mixer in the same order, so a change of
    // order here needs the same change there.
    W.set_ref(1, &gM1x4);
    W.set_ref(2, &gM2x4);
    W.set_ref(3, &gOsc1);
    W.set_ref(4, &gOsc2);
    W.set_ref(5, &gQ5);
    W.set_ref(6, &gV12);
}

// The intermediate values computed right after a node.
void headon_circuit::derive_after(char node) {
    switch (node) {
    case 'B': gAB = gB + gA; break;
    // The two comparisons count as 0 or 1. With gE = 3, gF = 2 and gD = 1 the sum is 3 and gM1x4
    // is 12.
    case 'F': gM1 = (gE > 1) + (gF == 2) + gD; gM1x4 = gM1 * 4; break;
    case 'H': gGH = gH + gG; break;
    case 'L': gM2 = (gK > 1) + (gL == 2) + gJ; gM2x4 = gM2 * 4; gE1 = L[1] * 12; break;
    case 'N': gE4 = L[4] * 12; break;
    case 'O': gNot5 = L[5] == 0 ? 1 : 0; gE5 = gNot5 * 12; break;
    // Falls as gP rises: 200000 at gP = 0, 35000 at gP = 1. In the reset pass it is held at 0,
    // whatever P put out.
    case 'P': gR1 = m_reset_pass ? 0 : gP * -165000 + 200000; break;
    case 'Q': gQ5 = gQ * L[5]; gNot2 = L[2] == 0 ? 1 : 0; break;
    case 'R': gRN = gR * gN; break;
    case 'T': gTN = gT * gN; break;
    case 'V': gV12 = gV / 12; break;
    default: break;
    }
}

// Running order of the network, each node with the field that takes its output. A node must stand
// after those it reads, or it would work with values one step old.
#define HEADON_NODES(X)                                                                                            \
    X(A, gA) X(B, gB) X(C, gC) X(D, gD) X(E, gE) X(F, gF) X(G, gG) X(H, gH) X(I, gI) X(J, gJ) X(K, gK) X(Lc, gL)     \
    X(M, gN) X(N, gOsc1) X(O, gOsc2) X(P, gP) X(Q, gQ) X(R, gR) X(S, gS) X(T, gT) X(U, gU) X(V, gV) X(W, gW)

void headon_circuit::reset() {
    m_reset_pass = true;
// The first letter of the node's name selects the case, so Lc arrives in derive_after as 'L'.
#define HEADON_RESET(node, out) node.reset(); out = node.m_output; derive_after(#node[0]);
    HEADON_NODES(HEADON_RESET)
#undef HEADON_RESET
    m_reset_pass = false;
}

double headon_circuit::step48k() {
    // Only the front is examined, so writes apply in the order they were queued. Several due at
    // one step collapse into the last value.
    while (!queue.empty() && queue.front().sample <= samples48k) {
        if (queue.front().sample < samples48k) late++;
        apply_latch(queue.front().value);
        queue.pop_front();
    }
    samples48k++;
#define HEADON_STEP(node, out) node.step(); out = node.m_output; derive_after(#node[0]);
    HEADON_NODES(HEADON_STEP)
#undef HEADON_STEP
    return gW * HEADON_OUT_SCALE;
}

void headon_circuit::apply_latch(int32_t value) {
    for (int b = 0; b < 7; b++) L[b] = (value >> b) & 1 ? 1.0 : 0.0;
}

void headon_init() {
    auto c = std::make_unique<headon_circuit>();
    c->reset();
    // Put in place only after the reset pass. A rebuild drops the old instance with its pending
    // writes, counters and hash.
    headon_instance = std::move(c);
}

void headon_write(uint32_t cycles, int32_t value) {
    headon_circuit* c = headon_instance.get();
    if (!c) return;
    // A drop of more than 2^31 is taken as a wrap of the 32-bit counter: going from 0xFFFFFF00 to
    // 0x100 adds 2^32 to the base.
    if (c->last_cycles > cycles && (uint64_t)(c->last_cycles - cycles) >= (1ull << 31) + 1) c->cycle_base += 1ull << 32;
    c->last_cycles = cycles;
    const uint64_t t = c->cycle_base + cycles;
    // Rounds up to the first step at or after the write: cycle 100 lies 2.48 steps in and goes to
    // step 3. The cycle count must share its zero with samples48k, which restarts in headon_init.
    const uint64_t sample = (t * 48000 + (uint64_t)HEADON_CPU_HZ - 1) / (uint64_t)HEADON_CPU_HZ;
    c->queue.push_back({sample, value});
    c->writes++;
}

int32_t headon_sample() {
    headon_circuit* c = headon_instance.get();
    if (!c) return 0;
    // The first call gives 0 without stepping the circuit or touching the hash.
    if (!c->started) {
        c->started = 1;
        return 0;
    }
    // One output sample spans 48000 units and one 48 kHz step 22050. The first averaged sample
    // takes two whole steps and 3900 units of a third; the 18150 left over open the next sample.
    int32_t need = 48000;
    double sum = 0;
    while (need > 0) {
        if (c->held_remainder == 0) {
            c->held_value = c->step48k();
            c->held_remainder = 22050;
        }
        const int32_t take = c->held_remainder < need ? c->held_remainder : need;
        c->held_remainder -= take;
        sum += take * c->held_value;
        need -= take;
    }
    // 12288000 is 48000 x 256: the 48000 undoes the weights, the 256 scales the level down. The
    // cast cuts toward zero.
    const int32_t result = (int32_t)(sum / 12288000.0);
    c->hash = (c->hash ^ (uint32_t)result) * 16777619u;
    return result;
}

void headon_print_stats() {
    headon_circuit* c = headon_instance.get();
    if (!c) return;
    std::fprintf(stderr, "HEADON48 writes=%u late=%u pending=%u samples48k=%llu hash=%08x\n", c->writes, c->late,
                 (unsigned)c->queue.size(), (unsigned long long)c->samples48k, c->hash);
}
