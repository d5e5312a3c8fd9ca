/*
 * Checks that exit handlers run once, in registration order, even when an exit follows an early
 * run, and checks fnv1a against known values.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/exit.h"
#include "core/hash.h"

namespace {
std::string order;
void h1() { order += "1"; }
void h2() { order += "2"; }
struct Exited {
    int code;
};
// Throwing leaves emu_exit without ending the test process and carries the code to the catch.
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }
}  // namespace

TEST(Exit, HandlersRunOnceInRegistrationOrder) {
    emu_exit_init();
    order.clear();
    // With h2 first, reverse order would give "12" and a kept duplicate "212".
    emu_register_exit_handler(h2);
    emu_register_exit_handler(h1);
    emu_register_exit_handler(h2);  // duplicate ignored
    emu_run_exit_handlers();        // the restart path runs them early
    EXPECT_EQ(order, "21");
    emu_exit_hook = throw_exit;
    try {
        emu_exit(-1);
        FAIL();
    } catch (const Exited& e) {
        EXPECT_EQ(e.code, -1);
    }
    emu_exit_hook = nullptr;
    EXPECT_EQ(order, "21");  // not run a second time
}

TEST(Hash, Fnv1aKnownValues) {
    // Length 0 mixes in no byte, so the basis comes back.
    EXPECT_EQ(fnv1a(FNV1A_BASIS, "", 0), 0x811c9dc5u);
    EXPECT_EQ(fnv1a(FNV1A_BASIS, "a", 1), 0xe40c292cu);
    EXPECT_EQ(fnv1a(FNV1A_BASIS, "foobar", 6), 0xbf9cf968u);
}
