#include "boards8/dedicated/sound_chips.h"

#include "boards8/dedicated/boardd.h"

Sn76489State boardd_sn[4];

void boardd_sn_write(uint32_t chip, uint32_t value) {
    sn76489_write(boardd_sn[chip & 3], value & 0xFF, 0x10000);
    boardd_sound_writes++;
}

void boardd_sound_chips_init() {
    for (Sn76489State& s : boardd_sn) sn76489_reset(s, 0x10000);
}
