// setup/errors.h — every message text of the circuit simulator in one place.
// The first block is relied on by circuit descriptions and by the analog-circuit
// wrapper and must never be reworded; the second block is our own wording.
#pragma once

namespace netlist::msg {

// Fixed texts ({1}, {2} are positional placeholders).
inline constexpr const char *DEVICE_EXISTS = "Device already exists: {1}";
// No placeholder here: the text can't say which statement was short, so nothing may be passed in
// for it.
inline constexpr const char *NET_C_TOO_FEW = "You must pass at least 2 terminals to NET_C";
inline constexpr const char *ALIAS_EXISTS = "Alias already exists: {1}";
inline constexpr const char *HINT_ADD = "Error adding hint {1} to hint list";
inline constexpr const char *FRONTIER_NONE = "Found no occurrence of {1}";
inline constexpr const char *SOURCE_MISSING = "unable to find {1} in sources collection";
inline constexpr const char *MODEL_OVERWRITE = "Model already exists, overwriting {1} with {2}";
// {2} stands in the text twice, but just two arguments belong to it: the alias, then the terminal
// it led to. Placeholders go by number, not by order of appearance.
inline constexpr const char *ALIAS_UNRESOLVED = "Alias {1} was resolved to be terminal {2}. Terminal {2} was not found.";
// Rendered like a call, the second argument in brackets straight after the first.
inline constexpr const char *PARAM_NOT_FOUND = "parameter {1}({2}) not found!";
inline constexpr const char *TERM_NO_NET = "Found terminal {1} without a net";
// The plural form names no terminal, while TERM_NO_NET above names one.
inline constexpr const char *TERMS_NO_NET = "Found terminals without a net";
inline constexpr const char *LOGIC_OUT_OPEN = "Found logic output {1} without connections";
inline constexpr const char *HINT_UNUSED = "Error hint {1} is not used";
inline constexpr const char *COUNTED_ERRORS = "Counted {1} errors which need to be fixed";
inline constexpr const char *DA_PROXY_POWER = "D/A Proxy {1}: Found no valid combination of power terminals on device {2}";
inline constexpr const char *MM5837_FREQ = "MM5837: Frequency outside of specs: {1}";

// Our own texts.
inline constexpr const char *UNKNOWN_TYPE = "Unknown device type {1} for device {2}";
// The device comes first here and the type second, the reverse of UNKNOWN_TYPE. Both are plain
// texts, so the compiler can't catch a swap.
inline constexpr const char *TOO_MANY_PARAMS = "Device {1} of type {2} takes at most {3} parameters";
inline constexpr const char *DIPPINS_ODD = "DIPPINS needs an even number of terminals: {1}";
// The value comes first and the parameter second, so 'abc' given for R1.R reads "Invalid value abc
// for parameter R1.R".
inline constexpr const char *BAD_VALUE = "Invalid value {1} for parameter {2}";
inline constexpr const char *BAD_EXPR = "Invalid expression {1}: {2}";
inline constexpr const char *BAD_MODEL = "Invalid model text {1}: {2}";
inline constexpr const char *MODEL_UNKNOWN = "Model {1} not found";
inline constexpr const char *MODEL_KEY = "Model {1}: parameter {2} is not supported";
// {3} is the kind of model the device needs, not the kind the model has.
inline constexpr const char *MODEL_BASE = "Model {1} of device {2} is not a {3} model";
inline constexpr const char *CAPMOD = "Model {1}: CAPMOD must be 0 or 2";
inline constexpr const char *ALIAS_CYCLE = "Alias {1} forms a cycle";
// {1} is the net, {2} and {3} the two outputs that meet on it.
inline constexpr const char *TWO_DRIVERS = "Net {1} is driven by two ideal outputs: {2} and {3}";
inline constexpr const char *AD_PROXY_POWER = "A/D Proxy {1}: Found no valid combination of power terminals on device {2}";
inline constexpr const char *BAD_HINT = "Unknown hint {1} on terminal {2}";
inline constexpr const char *TWO_SOLVERS = "Only one SOLVER per netlist: {1}";
inline constexpr const char *PARAM_FIXED = "Parameter {1} cannot be changed while the netlist runs";
inline constexpr const char *NOT_PREPARED = "The netlist must be prepared before it runs";
// {2} is followed by "s", so the time must be passed in seconds, not in ticks.
inline constexpr const char *NEWTON_FAIL = "Group {1}: Newton iteration did not converge at t = {2} s; using the last iterate";
inline constexpr const char *NONFINITE = "Device {1}: function result is not finite; keeping the previous value";
// The quotes make an empty name or stray blanks visible in the message.
inline constexpr const char *BAD_NAME = "Invalid device name \"{1}\"";
inline constexpr const char *NL_SYNTAX = "{1}:{2}: {3}";
inline constexpr const char *SOURCE_CYCLE = "Source {1} includes itself: {2}";
inline constexpr const char *SOURCE_DEPTH = "Sources nest more than {1} deep: {2}";
inline constexpr const char *NL_LOGS_UNKNOWN = "NL_LOGS: net {1} not found";

}  // namespace netlist::msg
