// Discrete-circuit node models.
#include "sound/discrete_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// A fatal report does not return: it throws discrete_error, and callers rely on that to keep bad
// settings out of the code below the call. Other reports print and go on, so the caller has to
// supply its own fallback.
void discrete_report(const char* text, bool fatal) {
    if (fatal) {
        std::fprintf(stderr, "Head On circuit error: %s\n", text);
        throw discrete_error(text);
    }
    std::fprintf(stderr, "%s", text);
}

// Bit i of m_dynamic tells whether input i may change after the reset. Clearing it here lets the
// nodes use exponentials worked out once in reset().
void discrete_base_node::set_const(int i, double v) {
    m_const[i] = v;
    m_input[i] = &m_const[i];
    m_dynamic &= ~(1u << i);
}

// The pointer is kept, not the value behind it, so its target must stay valid for as long as the
// node reads this input.
void discrete_base_node::set_ref(int i, const double* p) {
    m_input[i] = p;
    m_dynamic |= 1u << i;
}

// The share of the remaining distance that a first-order lag covers in one sample. A time constant
// of one sample gives 0.632, and a time constant of 0 gives 1, an immediate jump.
static double exp_term(double tau) { return 1.0 - std::exp(-discrete_base_node::DT / tau); }

// ---- ramp -----------------------------------------------------------------------------

void discrete_dst_ramp_node::reset() {
    m_value = in(5);
    m_step = in(2) / SAMPLE_RATE;
    // Step size and direction are fixed here, while step() reads the two end points anew each
    // time. Inputs 2 to 4 changed later do not alter the speed or the direction until the next
    // reset.
    m_rising = in(4) >= in(3);
    m_enabled_before = false;
}

void discrete_dst_ramp_node::step() {
    const double start = in(3), end = in(4);
    if (in(0) == 0.0) {
        m_enabled_before = false;
        m_value = in(5);
    } else {
        // The first enabled step loads the start value and moves in the same call: start 10, end 2
        // and a step of 0.5 give 9.5 as the first output.
        if (!m_enabled_before) {
            m_value = start;
            m_enabled_before = true;
        }
        const double toward_end = m_rising ? m_step : -m_step;
        m_value += in(1) != 0.0 ? toward_end : -toward_end;
        // A falling ramp has its start above its end, so the bounds are swapped; std::clamp needs
        // the lower one first.
        const double lo = m_rising ? start : end, hi = m_rising ? end : start;
        m_value = std::clamp(m_value, lo, hi);
    }
    m_output = m_value;
}

// ---- counter ----------------------------------------------------------------------------

static const int counter_7492_map[6] = {0, 1, 2, 4, 5, 6};

double discrete_dss_counter_node::mapped(int count) const {
    // The 7492 sequence skips 3, so count 3 reads as 4 and count 5 as 6. The count must not be
    // negative, or the remainder would index before the table.
    return m_is_7492 ? counter_7492_map[count % 6] : count;
}

void discrete_dss_counter_node::reset() {
    int ct = (int)in(7);
    // With bit 0x08 set the range is fixed at 0 to 5, and input 3 carries the output and clock
    // type bits instead of the minimum.
    m_is_7492 = ct & 0x08;
    if (m_is_7492) {
        m_min = 0;
        m_max = 5;
        m_span = 6;
        ct = (int)in(3);
    } else {
        m_min = (int)in(3);
        m_max = (int)in(4);
        m_span = m_max - m_min + 1;
        // The span must be at least 1, or the wrapping loops in step() would not end.
        if (m_max < m_min) discrete_report("MAX < MIN in NODE_%02d\n", true);
    }
    m_out_type = ct & 0x30;
    m_clock_type = ct & 3;
    m_time_left = 0;
    m_count = 0;
    m_last_clock = false;
    m_output = in(6);
}

void discrete_dss_counter_node::step() {
    int n = 0;
    double x = 0;
    const double clock = in(2);
    if (m_clock_type == 3) {
        // Time left from earlier samples is carried over. At 0.4 clock cycles per sample the third
        // step reaches 1.2 cycles: it counts once, keeps 0.2 cycles, and x becomes 0.2 / 0.4 =
        // 0.5, the part of the sample since the count.
        double cycles = (m_time_left + DT) * clock;
        n = (int)cycles;
        m_time_left = clock > 0 ? (cycles - n) / clock : 0;
        x = n > 0 ? m_time_left / DT : 0;
    } else {
        // For the other types the fraction of the clock value is the sub-sample position. Type 2
        // takes the whole part as the number of counts, so 2.25 means two counts and x = 0.25;
        // types 1 and 0 count once on a rising or a falling edge.
        x = clock - std::trunc(clock);
        if (m_clock_type == 2) n = (int)clock;
        else {
            bool level = clock != 0.0;
            if (level != m_last_clock) {
                m_last_clock = level;
                if ((int)level == m_clock_type) n = 1;
            }
        }
    }
    // Reset wins over enable. Both are tested after the clock was followed, so an edge that passes
    // while the counter is held is used up and not counted later.
    if (in(1) != 0.0) {
        m_count = (int)in(6);
        m_output = m_count;
        return;
    }
    if (in(0) == 0.0) return;
    const int old = m_count;
    // Wrapping is by whole spans, so several counts in one sample keep their phase: in the range 0
    // to 5, 4 plus 3 gives 1, and 1 minus 3 gives 4.
    if (in(5) != 0.0) {
        m_count += n;
        while (m_count > m_max) m_count -= m_span;
    } else {
        m_count -= n;
        while (m_count < m_min || m_count < 0) m_count += m_span;
    }
    m_output = mapped(m_count);
    if (m_count != old) {
        // Softens the edge in a sample where the count changed. Type 0x10 places the output
        // between the old and new counts, 4 to 5 with x = 0.25 giving 4.25, and takes x = 0 as the
        // full change; type 0x20 adds x to the new count.
        if (m_out_type == 0x10) m_output = old + (m_count - old) * (x == 0 ? 1.0 : x);
        else if (m_out_type == 0x20) m_output = mapped(m_count) + x;
    }
}

// ---- shift-register noise ----------------------------------------------------------------

uint32_t discrete_dss_lfsr_noise_node::logic(int32_t fn, uint32_t a, uint32_t b, uint32_t mask) {
    // Both operands are cut to the mask first, and the inverted results are cut again, because ~
    // also sets the bits above the register.
    a &= mask;
    b &= mask;
    switch (fn) {
    case 0: return a ^ b;
    case 1: return a | b;
    case 2: return a & b;
    case 3: return ~(a ^ b) & mask;
    case 4: return ~(a | b) & mask;
    case 5: return ~(a & b) & mask;
    case 6: return a;
    case 7: return b;
    case 8: return ~a & mask;
    case 9: return ~b & mask;
    case 10: return a | b;
    case 11:
    case 12: return ~(a ^ b) & mask;
    default:
        discrete_report("dss_lfsr_function - Invalid function type passed", false);
        return 0;
    }
}

void discrete_dss_lfsr_noise_node::set_out(uint32_t bit) {
    const bool invert = desc().flags & 1;
    const double amp = in(3), bias = in(5);
    // The output swings by half the amplitude on each side of the bias: amplitude 2 and bias 1
    // give 2 or 0. Only the lowest bit of the argument counts, so callers pass the shifted
    // register as it is.
    m_output = amp * (((bit & 1) ^ (invert ? 1u : 0u)) ? 0.5 : -0.5) + bias;
    if (desc().flags & 8) m_output_reg = m_reg;
}

// Also called by step() for as long as the reset input is active, so it takes up the present clock
// level and drops any carried clock time.
void discrete_dss_lfsr_noise_node::reset() {
    const discrete_lfsr_desc& d = desc();
    if (d.clock_type > 3) discrete_report("Invalid clock type passed in NODE_%d\n", false);
    m_last_clock = in(2) != 0.0;
    if (d.clock_type == 3) {
        m_period = in(2) != 0 ? 1.0 / in(2) : 0;
        m_time_left = 0;
    }
    m_reg = (uint32_t)d.reset_value;
    uint32_t fb = logic(d.function0, m_reg >> d.feedback_bit0, m_reg >> d.feedback_bit1, 1);
    // The feedback bit is stored one place above the register proper, at bit d.length, where the
    // next clock picks it up. With length 4 the mask is 0x1F. The length must stay below 32 for
    // these shifts to be defined.
    m_reg = (m_reg | fb << d.length) & ((2u << d.length) - 1);
    set_out(m_reg >> d.output_bit);
}

void discrete_dss_lfsr_noise_node::step() {
    const discrete_lfsr_desc& d = desc();
    int n = 0;
    if (d.clock_type == 3) {
        if (m_period > 0) {
            double cycles = (DT + m_time_left) / m_period;
            n = (int)cycles;
            m_time_left = (cycles - n) * m_period;
        }
    } else if (d.clock_type == 2) {
        n = (int)in(2);
    } else {
        bool level = in(2) != 0.0;
        if (level != m_last_clock) {
            m_last_clock = level;
            if ((int)level == d.clock_type) n = 1;
        }
    }
    // Flag 2 chooses the level of input 1 that resets: set, a nonzero input holds the register in
    // reset; clear, a zero input does.
    const bool reset_high = d.flags & 2;
    if ((in(1) != 0.0) == reset_high) {
        reset();
        return;
    }
    // Disabling silences the output but leaves the register as it stands. After enabling, the
    // output stays 0 until the next clock calls set_out.
    if (in(0) == 0.0) {
        m_output = 0;
        return;
    }
    const uint32_t mask = (1u << d.length) - 1;
    uint32_t fb = 0;
    for (int i = 0; i < n; i++) {
        // One clock: the stored feedback bit is combined with the data input, spread over the
        // places in function2_mask, and merged into the shifted register. With length 4, feedback
        // the XOR of bits 3 and 2, OR for both merges, mask 1 and data 0, 11000 becomes 0001 and
        // the new feedback is 0.
        uint32_t b = (m_reg >> d.length) & 1;
        b = logic(d.function1, b, in(4) != 0.0 ? 1 : 0, 1);
        b *= (uint32_t)d.function2_mask;
        m_reg <<= 1;
        m_reg = logic(d.function2, b, m_reg, mask);
        fb = logic(d.function0, m_reg >> d.feedback_bit0, m_reg >> d.feedback_bit1, 1);
        m_reg = (m_reg | fb << d.length) & ((2u << d.length) - 1);
    }
    if (n > 0) set_out((d.flags & 4) ? fb : (m_reg >> d.output_bit));
}

// ---- inverter oscillator ----------------------------------------------------------------

double discrete_dss_inverter_osc_node::tf_exact(double v) const {
    const double vB = desc().vB;
    // The fraction v / vB must not be negative, since std::pow with a non-integer exponent would
    // give NaN; tf() therefore answers for negative voltages itself.
    return vB * std::exp(-m_m * std::pow(v / vB, m_p));
}

double discrete_dss_inverter_osc_node::tf(double v) const {
    const double vB = desc().vB;
    if (v < 0) return vB;
    if (v > vB) return m_tab[499];
    // The table has 500 points from 0 to vB and the index is truncated, so half of vB reads entry
    // 249.
    return m_tab[(int)(499.0 * v / vB)];
}

void discrete_dss_inverter_osc_node::reset() {
    const discrete_inverter_osc_desc& d = desc();
    const double vB = d.vB;
    // Fits the transfer curve through two points: v_in_rise gives v_out_high and v_in_fall gives
    // v_out_low. Both outputs must lie strictly between 0 and vB, or the nested logarithms have no
    // finite value. The table below needs both results, so it is filled after them.
    m_p = (std::log(-std::log(d.v_out_low / vB)) - std::log(-std::log(d.v_out_high / vB))) /
          std::log(d.v_in_fall / d.v_in_rise);
    m_m = -std::log(d.v_out_low / vB) / std::pow(d.v_in_fall / vB, m_p);
    for (int i = 0; i < 500; i++) m_tab[i] = tf_exact(i / 499.0 * vB);
    const double r1 = in(2), rp = in(3), c = in(4), r2 = in(5);
    m_exp1 = std::exp(-DT / (r1 * c));
    m_exp2 = std::exp(-DT / ((r1 * rp / (r1 + rp)) * c));
    const double rpar = r1 * r2 / (r1 + r2);
    m_exp_rc = std::exp(-DT / (rpar * c));
    m_exp_diode = std::exp(-DT / ((1.0 / (1.0 / rp + 1.0 / rpar)) * c));
    m_cap = 0;
    m_last_f = 0;
    m_output = 0;
}

void discrete_dss_inverter_osc_node::step() {
    const discrete_inverter_osc_desc& d = desc();
    const int type = d.options & 15;
    if (type > 4) discrete_report("DISCRETE_INVERTER_OSC - Wrong type on NODE_%02d\n", true);
    const double vB = d.vB, enable = in(0), mod = in(1), r1 = in(2), rp = in(3), c = in(4), r2 = in(5);
    // Bits 2 to 5 are the resistor and capacitor inputs. If one of them follows a reference, types
    // 3 and 4 work out their exponential anew in each step.
    const bool dyn = m_dynamic & 0x3c;
    // The capacitor voltage is held relative to the output f, so the gate input is their sum.
    // Using f from the previous step breaks the loop in which f depends on the input it drives.
    double vin = m_last_f + m_cap;
    // The enable input bounds the gate voltage: in type 3 an enable of 0 keeps it from rising
    // above 0, in type 4 an enable at vB keeps it from falling below vB. Either way the
    // oscillation stops.
    if (type == 3) vin = std::min(vin + 0.7, enable);
    else if (type == 4) vin = std::max(vin - 0.7, enable);
    double g = 0, f, h;
    if (type == 1 || type == 3 || type == 4) {
        h = tf(vin);
        f = tf(h);
    } else {
        g = tf(vin);
        f = tf(g);
        h = tf(f);
    }
    bool clamped = false;
    // A negative clamp setting turns the limit off. Otherwise the input stays within clamp volts
    // of the range 0 to vB, and the charging below then includes rp as a second path.
    if (d.clamp >= 0 && (vin < -d.clamp || vin > vB + d.clamp)) {
        vin = std::clamp(vin, -d.clamp, vB + d.clamp);
        clamped = true;
    }
    double change;
    if (type == 3 || type == 4) {
        double rpar = r1 * r2 / (r1 + r2);
        const double i = (h - f) / r1 + (mod - f) / r2;
        double target = rpar * i;
        double ex = dyn ? std::exp(-DT / (rpar * c)) : m_exp_rc;
        // The capacitor is first assumed to charge through r1 and r2 alone. If the voltage it
        // would settle at lies more than 0.7 V past the gate side, rp conducts too, so the target
        // and the time constant are worked out again with it in parallel.
        const bool diode = type == 3 ? target < vin - f - 0.7 : target > vin - f + 0.7;
        if (diode) {
            rpar = 1.0 / (1.0 / rp + 1.0 / rpar);
            target = (i + (vin + (type == 3 ? -0.7 : 0.7) - f) / rp) * rpar;
            ex = dyn ? std::exp(-DT / (rpar * c)) : m_exp_diode;
        }
        change = (target - m_cap) * (1.0 - ex);
    } else if (!clamped) {
        change = (h - m_cap - f) * (1.0 - m_exp1);
    } else {
        change = (vin * (1.0 - rp / (r1 + rp)) + h * rp / (r1 + rp) - m_cap - f) * (1.0 - m_exp2);
    }
    m_cap += change;
    m_last_f = f;
    // Type 2 gives out the first of its three gates, the others the gate that drives r1.
    double out = type == 2 ? g : h;
    if (d.options & 0x10) out = out > d.v_in_rise ? 1.0 : 0.0;
    m_output = out;
}

// ---- 555 timers ----------------------------------------------------------------------------

// Time for an exponential from v toward target to reach level: 0 when v is already at or
// past it, infinite when the level does not lie on the way.
static double exp_time_to(double v, double target, double level, double tau) {
    const double num = v - target, den = level - target;
    if (den == 0) return INFINITY;
    // Going from 0 toward 5 with the level at 3.333, the ratio is 5 / 1.667 = 3, so the time is ln
    // 3 = 1.0986 time constants.
    const double ratio = num / den;
    if (ratio <= 0) return INFINITY;
    if (ratio <= 1) return 0.0;
    return tau * std::log(ratio);
}

// The square outputs of the astable forms over one step in which the flip-flop changed
// `transitions` times, the last `last_cross` seconds into the step: type 4 is the step's
// average; the others give the level at its end, or after two or more changes the level
// opposite the one the step began at.
static double square_555_out(int out_type, int transitions, double last_cross, int start_ff, int ff,
                             double v_high) {
    const double DT = discrete_base_node::DT;
    if (out_type == 4) {
        // x is the part of the step after the last change. With that change a quarter of the way
        // in, a high end state gives 0.75 of v_high and a low one 0.25.
        const double x = transitions ? (DT - last_cross) / DT : 1.0;
        return ff ? x * v_high : (1.0 - x) * v_high;
    }
    if (transitions < 2) return ff * v_high;
    // A pulse that begins and ends within one step would vanish if only the end level were given
    // out.
    return start_ff ? 0.0 : v_high;
}

void discrete_dsd_555_cc_node::reset() {
    const discrete_555_cc_desc& d = desc();
    m_out_type = d.options & 7;
    // A setting of -1 asks for a default: at a 5 V supply the high output becomes 3.8 V and the
    // source voltage 5 V.
    m_v_high = d.v_out_high == -1 ? d.v_pos - 1.2 : d.v_out_high;
    m_v_source = d.v_cc_source == -1 ? d.v_pos : d.v_cc_source;
    m_threshold = d.v_pos * 2.0 / 3.0;
    m_trigger = d.v_pos / 3.0;
    m_ac_shift = (d.options & 0x10) ? -m_v_high / 2 : 0.0;
    m_ff = 1;
    m_cap = 0;
    // The state above must be set first, because this call already runs one sample of charging and
    // leaves a valid output.
    step();
}

void discrete_dsd_555_cc_node::step() {
    const discrete_555_cc_desc& d = desc();
    if (in(0) == 0.0) {
        m_output = 0;
        m_ff = 1;
        m_cap = 0;
        return;
    }
    const double vcntl = in(1), r = in(2), c = in(3), r_bias = in(4), r_gnd = in(5), r_dis = in(6);
    const double junction = d.v_cc_junction == -1 ? 0.5 : d.v_cc_junction;
    const double v_max = vcntl + junction;
    // The source current follows from the voltage left across r: 5 V supply, 1 V control, 0.5 V
    // junction and 10 kilohm give 0.35 mA. It cannot turn negative when the control voltage is
    // high.
    const double i = std::max(0.0, (m_v_source - v_max) / r);
    double t = DT, last_cross = 0;
    int transitions = 0;
    const int start_ff = m_ff;
    // The sample is spent piece by piece, from one threshold crossing to the next, so oscillations
    // faster than the sample rate keep their timing. The guard ends the loop when crossings take
    // no time and t stops shrinking.
    for (int guard = 0; t > 0 && guard < 100000; guard++) {
        if (m_ff) {
            // charge: the current source plus the bias path, less the ground path
            double g = 0, src = i;
            if (r_bias > 0) {
                g += 1.0 / r_bias;
                src += d.v_pos / r_bias;
            }
            if (r_gnd > 0) g += 1.0 / r_gnd;
            double tcross;
            double vnew;
            if (g == 0 && i == 0) {
                vnew = m_cap * std::exp(-t / (c * 1e7));  // only the leakage
                tcross = INFINITY;
            } else if (g == 0) {
                tcross = (m_cap < m_threshold && v_max >= m_threshold) ? (m_threshold - m_cap) * c / i : INFINITY;
                vnew = std::min(m_cap + i * t / c, v_max);
            } else {
                // The paths are merged into one resistance 1 / g and one settling voltage src / g.
                // A settling voltage below the threshold gives an infinite crossing time, and the
                // timer stays in this phase.
                const double target = std::min(src / g, v_max), tau = c / g;
                tcross = exp_time_to(m_cap, target, m_threshold, tau);
                vnew = target + (m_cap - target) * std::exp(-t / tau);
            }
            if (tcross <= t) {
                t -= tcross;
                last_cross = DT - t;
                // Set exactly to the level, so that rounding cannot carry an error into the next
                // phase.
                m_cap = m_threshold;
                m_ff = 0;
                transitions++;
            } else {
                m_cap = vnew;
                t = 0;
            }
        } else {
            double g = r_dis > 0 ? 1.0 / r_dis : 0, src = 0;
            if (r_gnd > 0) g += 1.0 / r_gnd;
            if (r_bias > 0) {
                g += 1.0 / r_bias;
                src += d.v_pos / r_bias;
            }
            // Without a discharge path a 10 megohm leak remains, which keeps the divisions below
            // defined.
            if (g == 0) g = 1e-7;
            const double target = src / g, tau = c / g;
            const double tcross = exp_time_to(m_cap, target, m_trigger, tau);
            if (tcross <= t) {
                t -= tcross;
                last_cross = DT - t;
                m_cap = m_trigger;
                m_ff = 1;
                transitions++;
            } else {
                m_cap = target + (m_cap - target) * std::exp(-t / tau);
                t = 0;
            }
        }
    }
    double out;
    switch (m_out_type) {
    case 1: out = m_cap; break;
    case 3: out = transitions; break;
    default: out = square_555_out(m_out_type, transitions, last_cross, start_ff, m_ff, m_v_high); break;
    }
    m_output = out + m_ac_shift;
}

void discrete_dsd_555_astbl_node::reset() {
    const discrete_555_desc& d = desc();
    m_out_type = d.options & 7;
    m_v_high = d.v_out_high == -1 ? d.v_pos - 1.2 : d.v_out_high;
    m_v_charge = d.v_charge == -1 ? d.v_pos : d.v_charge;
    if (d.options & 0x80) m_v_charge -= 0.5;
    // A control voltage replaces the supply-derived levels and the trigger is half of it; -1 means
    // none. It is read here only, so a later change waits for the next reset.
    if (in(4) != -1) {
        m_threshold = in(4);
        m_trigger = in(4) / 2;
    } else {
        m_threshold = d.v_pos * 2.0 / 3.0;
        m_trigger = d.v_pos / 3.0;
    }
    m_dynamic_rc = m_dynamic & 0x0e;
    const double r1 = in(1), r2 = in(2), c = in(3);
    m_exp_leak = std::exp(-DT / (c * 1e7));
    m_exp_charge = std::exp(-DT / (((d.options & 0x80) ? r1 : r1 + r2) * c));
    m_exp_discharge = std::exp(-DT / (r2 * c));
    m_ac_shift = (d.options & 0x10) ? -m_v_high / 2 : 0.0;
    m_ff = 1;
    m_cap = 0;
    step();
}

void discrete_dsd_555_astbl_node::step() {
    const discrete_555_desc& d = desc();
    if (in(0) == 0.0) {
        m_output = 0;
        m_ff = 1;
        m_cap = 0;
        return;
    }
    const double r1 = in(1), r2 = in(2), c = in(3);
    // Option 0x80 charges through r1 alone; otherwise r1 and r2 are in series. With r1 = r2 = 10
    // kilohm, 0.1 uF and thresholds at thirds of the charging voltage, charging takes ln 2 x 2 ms
    // = 1.39 ms and discharging 0.69 ms.
    const double tau_c = ((d.options & 0x80) ? r1 : r1 + r2) * c, tau_d = r2 * c;
    double t = DT, last_cross = 0;
    int transitions = 0;
    const int start_ff = m_ff;
    for (int guard = 0; t > 0 && guard < 100000; guard++) {
        if (m_ff) {
            if (r1 == 0) {
                // Without r1 there is no charging path in this model, so the capacitor only leaks
                // for the rest of the sample.
                m_cap *= m_dynamic_rc ? std::exp(-t / (c * 1e7)) : std::pow(m_exp_leak, t / DT);
                break;
            }
            const double tcross = exp_time_to(m_cap, m_v_charge, m_threshold, tau_c);
            if (tcross <= t) {
                t -= tcross;
                last_cross = DT - t;
                m_cap = m_threshold;
                m_ff = 0;
                transitions++;
            } else {
                // The stored exponential covers one whole sample with fixed parts; after a
                // crossing, or with varying parts, it is worked out for the time left.
                const double e = (!m_dynamic_rc && t == DT) ? m_exp_charge : std::exp(-t / tau_c);
                m_cap = m_v_charge + (m_cap - m_v_charge) * e;
                t = 0;
            }
        } else {
            const double tcross = r2 == 0 ? 0.0 : exp_time_to(m_cap, 0.0, m_trigger, tau_d);
            if (tcross <= t) {
                t -= tcross;
                last_cross = DT - t;
                m_cap = m_trigger;
                m_ff = 1;
                transitions++;
            } else {
                const double e = (!m_dynamic_rc && t == DT) ? m_exp_discharge : std::exp(-t / tau_d);
                m_cap *= e;
                t = 0;
            }
        }
    }
    double out;
    switch (m_out_type) {
    // The shift is midway between the trigger at half the threshold and the threshold itself, 2.5
    // V for a 5 V supply. Returning here keeps the square-wave shift from being added as well.
    case 1: out = m_cap - ((d.options & 0x10) ? m_threshold * 3.0 / 4.0 : 0.0); m_output = out; return;
    case 3: out = transitions / 2; break;
    default: out = square_555_out(m_out_type, transitions, last_cross, start_ff, m_ff, m_v_high); break;
    }
    m_output = out + m_ac_shift;
}

void discrete_dsd_555_mstbl_node::reset() {
    const discrete_555_desc& d = desc();
    m_out_type = d.options & 7;
    if (m_out_type == 2 || m_out_type == 3) {
        discrete_report("Invalid Output type in NODE_%d.\n", false);
        m_out_type = 0;
    }
    m_v_high = d.v_out_high == -1 ? d.v_pos - 1.2 : d.v_out_high;
    m_v_charge = d.v_charge == -1 ? d.v_pos : d.v_charge;
    if (d.options & 0x80) m_v_charge -= 0.5;
    m_threshold = d.v_pos * 2.0 / 3.0;
    if (!(d.options & 0x10)) m_ac_shift = 0;
    else m_ac_shift = m_out_type == 1 ? m_threshold * 3.0 / 4.0 : m_v_high / 2;
    m_trig_type = (d.options >> 5) & 3;
    m_trig_discharges = d.options & 0x80;
    m_running = false;
    m_cap = 0;
    m_exp_charge = std::exp(-DT / (in(2) * in(3)));
    m_output = 0;
}

void discrete_dsd_555_mstbl_node::step() {
    const discrete_555_desc& d = desc();
    if (in(0) == 0.0) {
        m_output = 0;
        m_running = false;
        m_cap = 0;
        return;
    }
    const double trig = in(1), r = in(2), c = in(3);
    bool triggered = false;
    double frac = 1.0;
    switch (m_trig_type) {
    // The fraction is the part of the sample in which the trigger was active. For type 0 a value
    // of 0.25 leaves 0.75 of the sample, for type 2 a value of 1.25 leaves 0.25.
    case 0: triggered = (int)trig == 0; frac = 1.0 - trig; break;
    case 1: triggered = trig < d.v_pos / 3.0; break;
    case 2: triggered = (int)trig != 0; frac = trig - (int)trig; break;
    default: break;
    }
    if (frac <= 0 || frac > 1) frac = 1.0;
    bool first = false;
    // A trigger during a running pulse does not restart it.
    if (triggered && !m_running) {
        m_running = true;
        first = true;
        if (m_trig_discharges) m_cap = 0;
    }
    double x = 1.0;
    if (m_running && c != 0) {
        const double t = first ? DT * frac : DT;
        const double e = (t == DT && !(m_dynamic & 0x0c)) ? m_exp_charge : std::exp(-t / (r * c));
        const double before = m_cap;
        m_cap = m_v_charge + (m_cap - m_v_charge) * e;
        // A trigger still held keeps the pulse going although the threshold is passed; it ends in
        // the first step after the release.
        if (!triggered && m_cap >= m_threshold) {
            // the part of the sample spent before the threshold was reached
            const double tc = exp_time_to(before, m_v_charge, m_threshold, r * c);
            x = std::isfinite(tc) ? std::min(1.0, tc / DT) : 1.0;
            m_running = false;
            m_cap = 0;
        }
    }
    double out;
    switch (m_out_type) {
    case 1: out = m_cap; break;
    // In the step where the pulse ends, type 4 gives the average level: a crossing 0.3 of the way
    // in gives 0.3 of v_high.
    case 4: out = m_running ? m_v_high : (x < 1.0 ? x * m_v_high : 0.0); break;
    default: out = m_running ? m_v_high : 0.0; break;
    }
    m_output = out - m_ac_shift;
}

// ---- filters -------------------------------------------------------------------------------

void discrete_dst_filter1_node::reset() {
    const double f = in(2), k = 2.0 * SAMPLE_RATE;
    // Prewarped so that the bilinear transform puts the corner exactly at f, which must lie below
    // half the sample rate. At a quarter of it w equals k, so m_a1 is 0 and the low pass averages
    // two samples.
    const double w = k * std::tan(M_PI * f / SAMPLE_RATE);
    const double d = w + k;
    m_a1 = (w - k) / d;
    const int type = (int)in(3);
    if (type == 0) m_b0 = m_b1 = w / d;
    else if (type == 1) {
        m_b0 = k / d;
        m_b1 = -m_b0;
    } else m_b0 = m_b1 = 0;
    m_x1 = m_y1 = 0;
    m_output = 0;
}

void discrete_dst_filter1_node::step() {
    // Disabling feeds zeros in, so the filter decays naturally instead of being cut off.
    const double x = in(0) != 0.0 ? in(1) : 0.0;
    const double y = m_b0 * x + m_b1 * m_x1 - m_a1 * m_y1;
    m_x1 = x;
    m_y1 = y;
    m_output = y;
}

void discrete_dst_sallen_key_node::reset() {
    if ((int)in(2) != 1) discrete_report("Unknown sallen key filter type\n", true);
    const discrete_sallen_key_desc& d = desc();
    const double rc = std::sqrt(d.r1 * d.r2 * d.c1 * d.c2);
    const double f0 = 1.0 / (2.0 * M_PI * rc);
    // Equal resistors and equal capacitors give q = 0.5. The coefficients below have unity gain
    // for a steady input.
    const double q = rc / ((d.r1 + d.r2) * d.c2);
    const double k = 2.0 * SAMPLE_RATE;
    const double w = k * std::tan(M_PI * f0 / SAMPLE_RATE);
    const double den = w * k / q + k * k + w * w;
    m_a1 = 2.0 * (w * w - k * k) / den;
    m_a2 = (k * k - w * k / q + w * w) / den;
    m_b0 = m_b2 = w * w / den;
    m_b1 = 2.0 * w * w / den;
    m_x1 = m_x2 = m_y1 = m_y2 = 0;
    m_output = 0;
}

void discrete_dst_sallen_key_node::step() {
    const double x = in(0) != 0.0 ? in(1) : 0.0;
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    // The older values are moved first; the other order would overwrite them before they are
    // copied.
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    m_output = y;
}

// ---- mixer -----------------------------------------------------------------------------------

void discrete_dst_mixer_node::reset() {
    const discrete_mixer_desc& d = desc();
    // Input 0 is the enable, so the mixed signals start at input 1.
    m_n = m_input_count - 1;
    m_type = d.type;
    if (m_type == 1 && d.rI != 0) m_type = 2;
    m_g = 0;
    for (int i = 0; i < m_n; i++)
        if (d.r[i] != 0 && !d.r_node[i]) m_g += 1.0 / d.r[i];
    if (m_type == 0 && d.rF != 0) m_g += 1.0 / d.rF;
    if (m_type == 2) m_g += 1.0 / d.rI;
    for (int i = 0; i < m_n; i++) {
        m_vcap[i] = 0;
        m_exp_c[i] = 0;
        if (d.c[i] == 0) continue;
        double r;
        if (m_type == 2) r = d.r[i] + d.rI;
        else if (m_type == 1) r = d.r[i];
        else r = d.rF != 0 ? d.r[i] * d.rF / (d.r[i] + d.rF) : d.r[i];
        m_exp_c[i] = exp_term(r * d.c[i]);
    }
    if (d.cF != 0) m_exp_cf = exp_term(d.cF * (m_type == 1 ? d.rF : 1.0 / m_g));
    if (d.cAmp != 0) m_exp_camp = exp_term(d.cAmp * 100000.0);
    m_gain = m_type == 2 ? d.rF / d.rI : 1.0;
    m_filtered = m_coupled = 0;
    m_output = 0;
}

void discrete_dst_mixer_node::step() {
    const discrete_mixer_desc& d = desc();
    if (in(0) == 0.0) {
        m_output = 0;
        return;
    }
    double sum = 0, g = m_g;
    for (int i = 0; i < m_n; i++) {
        double v = in(i + 1);
        double r = d.r[i];
        if (d.r_node[i]) {  // a resistance that varies: its value rides on the input
            r = v;
            // A zero value is skipped to avoid a division by zero; any other adds a path to the
            // junction but no signal of its own.
            if (r == 0) continue;
            g += 1.0 / r;
            continue;
        }
        if (r == 0) continue;
        if (d.c[i] != 0) {
            // The capacitor follows the slow part of the input relative to vRef, and subtracting
            // it lets only the changes through.
            m_vcap[i] += (v - d.vRef - m_vcap[i]) * m_exp_c[i];
            v -= m_vcap[i];
        }
        sum += m_type == 1 ? (d.vRef - v) / r : v / r;
    }
    double result;
    // Without an amplifier the output is the average weighted by conductance: 5 V and 0 V through
    // 10 kilohm each give 2.5 V.
    if (m_type == 0) result = sum / g;
    else if (m_type == 1) result = sum * d.rF;
    else result = (d.vRef - (sum + d.vRef / d.rI) / g) * m_gain + d.vRef;
    if (d.cF != 0) {
        m_filtered += (result - d.vRef - m_filtered) * m_exp_cf;
        result = m_filtered;
    }
    if (d.cAmp != 0) {
        // The capacitor settles at the output's mean level, which is taken off before the final
        // gain so that a constant offset is not amplified.
        m_coupled += (result - m_coupled) * m_exp_camp;
        result -= m_coupled;
    }
    m_output = result * d.gain;
}
