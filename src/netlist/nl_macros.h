// nl_macros.h — the statements under their keywords, for circuit procedures written by
// hand: each expects `netlist::builder &setup` in scope. Unit macros expand to the exact
// value texts the simulator evaluates: RES_K(47) -> "((47) * 1e3)".
// Not provided: statements the library does not implement.
#pragma once
#include "netlist/setup/builder.h"

// NL_STR needs this second level: its argument is macro-expanded before # turns it into text. With
// # applied directly, RES_K(47) would be recorded as the text "RES_K(47)" instead of the product.
#define NL_STR2(x) #x
#define NL_STR(x) NL_STR2(x)

#define RES_K(v) ((v) * 1e3)
#define RES_M(v) ((v) * 1e6)
#define CAP_U(v) ((v) * 1e-6)
#define CAP_N(v) ((v) * 1e-9)
#define CAP_P(v) ((v) * 1e-12)

#define NETLIST_START(name) void NETLIST_##name(netlist::builder &setup) {
#define NETLIST_END() }
#define NET_REGISTER_DEV(type, name) setup.register_dev(#type, #name);
#define NET_REGISTER_DEV1(type, name, p1) setup.register_dev(#type, #name, {NL_STR(p1)});
#define NET_REGISTER_DEV2(type, name, p1, p2) setup.register_dev(#type, #name, {NL_STR(p1), NL_STR(p2)});
// The whole argument list becomes one string, commas included, so NET_C(A.1, B.2) passes "A.1,
// B.2" and the splitting is left to net_c.
#define NET_C(...) setup.net_c(#__VA_ARGS__);
#define ALIAS(name, target) setup.alias(#name, #target);
#define PARAM(name, val) setup.param(#name, NL_STR(val));
// The two adjacent literals join at compile time, so HINT(X.Q, ABC) passes ".HINT_ABC".
#define HINT(term, text) setup.hint(#term, ".HINT_" #text);
// Unlike the other statements this one does not stringify: the argument must already be a string
// expression.
#define NET_MODEL(text) setup.net_model(text);
#define DIPPINS(...) setup.dippins(#__VA_ARGS__);
#define OPTIMIZE_FRONTIER(attach, rin, rout) setup.optimize_frontier(#attach, NL_STR(rin), NL_STR(rout));
// Takes the address of NETLIST_name, so that procedure must be declared before this statement.
#define LOCAL_SOURCE(name) setup.local_source(#name, &NETLIST_##name);
#define INCLUDE(name) setup.include(#name);
#define SUBMODEL(model, name) setup.submodel(#model, #name);

// These shorthands expand the value before it is turned into text: RES(R1, RES_K(47)) calls
// register_dev("RES", "R1", {"((47) * 1e3)"}).
#define SOLVER(name, freq) NET_REGISTER_DEV1(SOLVER, name, freq)
#define ANALOG_INPUT(name, v) NET_REGISTER_DEV1(ANALOG_INPUT, name, v)
#define TTL_INPUT(name, v) NET_REGISTER_DEV1(TTL_INPUT, name, v)
#define RES(name, r) NET_REGISTER_DEV1(RES, name, r)
#define CAP(name, c) NET_REGISTER_DEV1(CAP, name, c)
#define POT(name, r) NET_REGISTER_DEV1(POT, name, r)
#define DIODE(name, model) NET_REGISTER_DEV1(DIODE, name, model)
#define QBJT_EB(name, model) NET_REGISTER_DEV1(QBJT_EB, name, model)
#define MOSFET(name, model) NET_REGISTER_DEV1(MOSFET, name, model)
#define VCCS(name, g) NET_REGISTER_DEV1(VCCS, name, g)
#define AFUNC(name, n, func) NET_REGISTER_DEV2(AFUNC, name, n, func)
#define CLOCK(name, freq) NET_REGISTER_DEV1(CLOCK, name, freq)
#define VARCLOCK(name, n, func) NET_REGISTER_DEV2(VARCLOCK, name, n, func)
#define NC_PIN(name) NET_REGISTER_DEV(NC_PIN, name)
