// Host keyboard codes to PC set-1 scan codes, the key codes of the whole system.
//
// Codes are the low 7 bits of the set-1 scan code: extended keys share the code of
// their keypad twin (Up 72, Left 75, Right 77, Down 80, Home 71, End 79, ...), except
// the right-hand Ctrl (120) and Alt (121), which have codes of their own.
//
// Public calls: host_key_to_set1.
// Not emulated: keys with no set-1 code (media keys) map to 0 and are ignored.
#pragma once

#include <cstdint>

// Set-1 code (1..127) of an SDL scancode; 0 when the key has none.
uint8_t host_key_to_set1(int32_t sdl_scancode);
