// Discrete-circuit node models stepped at 48000 Hz: linear ramp, counter (with the 7492
// form), linear-feedback shift-register noise, CMOS inverter oscillator, three 555 timer
// models (current-controlled oscillator, astable, monostable), first-order filter,
// Sallen-Key low pass and the resistor/op-amp mixer. Each node reads its inputs through
// pointers to doubles (constants it holds, latch values or other nodes' outputs) and
// produces one output in volts. Used by the Head On circuit (headon.h).
//
// Public calls: each node's constructor (wiring), reset() and step(); output is m_output.
// Configuration errors: fatal ones print "Head On circuit error: <text>" and throw
// discrete_error; non-fatal ones print the text and go on.
//
// Not emulated exactly: the 555 current-controlled model's bias/ground-resistor paths,
// the sub-sample count output types (2, 3, 5-7) of the 555 models, inverter-oscillator
// types 0-2 and the mixer's variable-resistor inputs follow the same arithmetic in
// outline only (the Head On network does not use them).
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

struct discrete_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reports a configuration error (the text is printed as it stands, never as a format).
void discrete_report(const char* text, bool fatal);

class discrete_step_interface {
public:
    virtual void step() = 0;
    virtual ~discrete_step_interface() = default;
};

class discrete_base_node {
public:
    static constexpr int MAX_INPUTS = 9;
    static constexpr double SAMPLE_RATE = 48000.0;
    static constexpr double DT = 1.0 / 48000.0;

    discrete_base_node() = default;
    // Inputs may point at the node's own constants, so a node is never copied.
    discrete_base_node(const discrete_base_node&) = delete;
    discrete_base_node& operator=(const discrete_base_node&) = delete;
    virtual ~discrete_base_node() = default;
    virtual void reset() = 0;
    virtual int output_count() const { return 1; }
    virtual void step() = 0;

    // Input i reads a constant held by the node.
    void set_const(int i, double v);
    // Input i reads a value outside the node that may change while running.
    void set_ref(int i, const double* p);
    double in(int i) const { return *m_input[i]; }
    bool is_dynamic(int i) const { return m_dynamic & (1u << i); }

    double m_output = 0.0;
    const double* m_input[MAX_INPUTS] = {};
    double m_const[MAX_INPUTS] = {};
    uint32_t m_dynamic = 0;        // bit i: input i changes while running
    int m_input_count = 0;
    const void* m_params = nullptr;
    int32_t m_sample_rate = 48000;
};

// enable, direction, gradient (V/s), start, end, clamp
class discrete_dst_ramp_node : public discrete_base_node, public discrete_step_interface {
public:
    discrete_dst_ramp_node() { m_input_count = 6; }
    void reset() override;
    void step() override;
private:
    double m_value = 0, m_step = 0;
    bool m_rising = false, m_enabled_before = false;
};

// enable, reset, clock, min, max, direction, initial, clock type
class discrete_dss_counter_node : public discrete_base_node, public discrete_step_interface {
public:
    discrete_dss_counter_node() { m_input_count = 8; }
    void reset() override;
    void step() override;
private:
    int m_clock_type = 0, m_out_type = 0, m_min = 0, m_max = 0, m_span = 1, m_count = 0;
    bool m_is_7492 = false, m_last_clock = false;
    double m_time_left = 0;
    double mapped(int count) const;
};

struct discrete_lfsr_desc {
    int32_t clock_type, length, reset_value, feedback_bit0, feedback_bit1;
    int32_t function0, function1, function2, function2_mask, flags, output_bit;
};

// enable, reset, clock, amplitude, feed, bias
class discrete_dss_lfsr_noise_node : public discrete_base_node, public discrete_step_interface {
public:
    explicit discrete_dss_lfsr_noise_node(const discrete_lfsr_desc* d) { m_input_count = 6; m_params = d; }
    void reset() override;
    void step() override;
    static uint32_t logic(int32_t fn, uint32_t a, uint32_t b, uint32_t mask);
    uint32_t reg() const { return m_reg; }
    double m_output_reg = 0;     // the register, when flag bit 3 asks for it
private:
    const discrete_lfsr_desc& desc() const { return *static_cast<const discrete_lfsr_desc*>(m_params); }
    uint32_t m_reg = 0;
    bool m_last_clock = false;
    double m_period = 0, m_time_left = 0;
    void set_out(uint32_t bit);
};

struct discrete_inverter_osc_desc {
    double vB, v_out_low, v_out_high, v_in_rise, v_in_fall, clamp;
    int32_t options;
};

// enable, modulation, R1, RP, C, R2
class discrete_dss_inverter_osc_node : public discrete_base_node, public discrete_step_interface {
public:
    explicit discrete_dss_inverter_osc_node(const discrete_inverter_osc_desc* d) { m_input_count = 6; m_params = d; }
    void reset() override;
    void step() override;
    double tf(double v) const;           // tabulated transfer function
    double tf_exact(double v) const;     // the formula the table samples
private:
    const discrete_inverter_osc_desc& desc() const { return *static_cast<const discrete_inverter_osc_desc*>(m_params); }
    double m_p = 0, m_m = 0, m_tab[500] = {};
    double m_exp1 = 0, m_exp2 = 0, m_exp_rc = 0, m_exp_diode = 0;
    double m_cap = 0, m_last_f = 0;
};

struct discrete_555_desc {
    int32_t options;
    double v_pos, v_charge, v_out_high;  // -1: default
};
struct discrete_555_cc_desc {
    int32_t options;
    double v_pos, v_cc_source, v_out_high, v_cc_junction;  // -1: default
};

// reset, control voltage, R, C, bias R, ground R, discharge R
class discrete_dsd_555_cc_node : public discrete_base_node, public discrete_step_interface {
public:
    explicit discrete_dsd_555_cc_node(const discrete_555_cc_desc* d) { m_input_count = 7; m_params = d; }
    void reset() override;
    void step() override;
private:
    const discrete_555_cc_desc& desc() const { return *static_cast<const discrete_555_cc_desc*>(m_params); }
    int m_out_type = 0;
    double m_v_high = 0, m_v_source = 0, m_threshold = 0, m_trigger = 0, m_ac_shift = 0;
    int m_ff = 1;
    double m_cap = 0;
};

// reset, R1, R2, C, control voltage
class discrete_dsd_555_astbl_node : public discrete_base_node, public discrete_step_interface {
public:
    explicit discrete_dsd_555_astbl_node(const discrete_555_desc* d) { m_input_count = 5; m_params = d; }
    void reset() override;
    void step() override;
private:
    const discrete_555_desc& desc() const { return *static_cast<const discrete_555_desc*>(m_params); }
    int m_out_type = 0;
    double m_v_high = 0, m_v_charge = 0, m_threshold = 0, m_trigger = 0, m_ac_shift = 0;
    double m_exp_leak = 0, m_exp_charge = 0, m_exp_discharge = 0;
    bool m_dynamic_rc = false;
    int m_ff = 1;
    double m_cap = 0;
};

// reset, trigger, R, C
class discrete_dsd_555_mstbl_node : public discrete_base_node, public discrete_step_interface {
public:
    explicit discrete_dsd_555_mstbl_node(const discrete_555_desc* d) { m_input_count = 4; m_params = d; }
    void reset() override;
    void step() override;
private:
    const discrete_555_desc& desc() const { return *static_cast<const discrete_555_desc*>(m_params); }
    int m_out_type = 0, m_trig_type = 0;
    bool m_trig_discharges = false, m_running = false;
    double m_v_high = 0, m_v_charge = 0, m_threshold = 0, m_ac_shift = 0, m_exp_charge = 0;
    double m_cap = 0;
};

// enable, input, frequency, type
class discrete_dst_filter1_node : public discrete_base_node, public discrete_step_interface {
public:
    discrete_dst_filter1_node() { m_input_count = 4; }
    void reset() override;
    void step() override;
private:
    double m_a1 = 0, m_b0 = 0, m_b1 = 0, m_x1 = 0, m_y1 = 0;
};

struct discrete_sallen_key_desc {
    double r1, r2, r3, r4, rf, c1, c2, c3, vRef, vP, vN;
};

// enable, input, type
class discrete_dst_sallen_key_node : public discrete_base_node, public discrete_step_interface {
public:
    explicit discrete_dst_sallen_key_node(const discrete_sallen_key_desc* d) { m_input_count = 3; m_params = d; }
    void reset() override;
    void step() override;
private:
    const discrete_sallen_key_desc& desc() const { return *static_cast<const discrete_sallen_key_desc*>(m_params); }
    double m_a1 = 0, m_a2 = 0, m_b0 = 0, m_b1 = 0, m_b2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

struct discrete_mixer_desc {
    int32_t type;                // 0 resistor network, 1 inverting amplifier, 2 amplifier with RI
    double r[8];
    int32_t r_node[8];           // nonzero: the resistance varies while running
    double c[8];
    double rI, rF, cF, cAmp, vRef, gain;
};

// enable, inputs 1..8
class discrete_dst_mixer_node : public discrete_base_node, public discrete_step_interface {
public:
    discrete_dst_mixer_node(const discrete_mixer_desc* d, int inputs) { m_input_count = inputs + 1; m_params = d; }
    void reset() override;
    void step() override;
private:
    const discrete_mixer_desc& desc() const { return *static_cast<const discrete_mixer_desc*>(m_params); }
    int m_type = 0, m_n = 0;
    double m_g = 0, m_gain = 1;
    double m_exp_c[8] = {}, m_vcap[8] = {};
    double m_exp_cf = 0, m_exp_camp = 0, m_filtered = 0, m_coupled = 0;
};
