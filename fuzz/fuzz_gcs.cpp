// Fuzz target over the game-script reader and validator: the input is a script
// text. Every directive line is tokenised and validated as pass 1 of the loader
// does, and every parameter also goes through both forms of the number grammar.
// Scripts are outside input; nothing here may crash, read past a buffer or
// allocate without bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/gcs/gcs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > GCS_MAX_FILE_SIZE) return 0;  // the reader refuses larger files
    GcsScript script;
    std::memset(&script, 0, sizeof script);
    script.text = static_cast<char*>(std::malloc(size + 1));
    if (!script.text) return 0;
    std::memcpy(script.text, data, size);
    script.text[size] = 0;
    script.length = static_cast<int32_t>(size);

    GcsValidatorState state;
    gcs_validator_init(&state);
    GcsLine line;
    for (;;) {
        int r = gcs_next_line(&script, &line);
        if (r <= 0) break;
        for (int i = 0; i < line.param_count; i++) {
            uint32_t v;
            gcs_parse_checked_number(0, line.params[i], &v);
            gcs_parse_checked_number(1, line.params[i], &v);
        }
        if (gcs_validate_line(&state, &script, &line) < 0) break;
    }
    gcs_free_script(&script);
    return 0;
}
