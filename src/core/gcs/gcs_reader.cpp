// Game-script reading and tokenising: the whole file into memory, then one
// directive line at a time through a fixed 1024-byte working buffer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/gcs/gcs.h"
#include "platform/files.h"

namespace {

// Counting the carriage return as a blank lets files with CR LF line ends read like those with LF
// alone.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Keeps the pointer and not a copy, so the token must outlive the script; the callers here pass
// string literals.
int fail(GcsScript* s, const char* token) {
    s->error_token = token;
    return -1;
}

}  // namespace

// Clearing the pointer makes a second call harmless and makes gcs_next_line report the end. The
// structure must have been zeroed or read before, or a stray pointer would be freed.
void gcs_free_script(GcsScript* script) {
    std::free(script->text);
    script->text = nullptr;
}

// Prepares another pass over the same text. The remark is kept, so it can still be read after a
// validation pass and a rewind.
void gcs_rewind(GcsScript* script) {
    script->read_offset = 0;
    script->line_number = 0;
    script->error_token = nullptr;
    script->keyword[0] = 0;
}

int gcs_read_file(GcsScript* script, const char* path) {
    // Zeroing drops an earlier text pointer without freeing it, so a script that is read again
    // needs gcs_free_script first. It also leaves the text null on every failure below, so the
    // caller then has nothing to free.
    std::memset(script, 0, sizeof *script);
    // Only a regular file is a script: a FIFO or a device is refused before it is
    // read (it could block the program or never end), and so is a file over the
    // size limit.
    std::vector<uint8_t> data;
    int32_t r = file_read_regular(path, GCS_MAX_FILE_SIZE, data);
    if (r == FILE_READ_OPEN) return fail(script, "OPEN");
    if (r == FILE_READ_SIZE) return fail(script, "FILE_SIZE");
    if (r != 0) return fail(script, "READ");
    // The extra byte holds the closing zero and keeps the request above 0 for an empty file.
    char* text = static_cast<char*>(std::malloc(data.size() + 1));
    if (!text) return fail(script, "MEMORY");
    if (!data.empty()) std::memcpy(text, data.data(), data.size());
    text[data.size()] = 0;
    script->text = text;
    script->length = static_cast<int32_t>(data.size());
    return 0;
}

// Compares exactly, so the keyword must already be in lower case, as gcs_next_line makes it.
int gcs_find_syntax_row(const char* keyword) {
    for (int i = 0; gcs_syntax_table[i].keyword; i++)
        if (std::strcmp(gcs_syntax_table[i].keyword, keyword) == 0) return i;
    return -1;
}

// The two tables are ordered differently, so a row number from one is useless in the other: "game"
// is row 27 in the syntax table and row 0 in this one.
int gcs_find_directive_row(const char* keyword) {
    for (int i = 0; gcs_directive_table[i].keyword; i++)
        if (std::strcmp(gcs_directive_table[i].keyword, keyword) == 0) return i;
    return -1;
}

// Accepts the whole text or nothing, and writes out only on success. Negative numbers are returned
// in two's complement, so "-1" gives 0xFFFFFFFF.
int gcs_parse_checked_number(int is_signed, const char* text, uint32_t* out) {
    const char* p = text;
    bool negative = false;
    uint32_t limit = 4294967295u;
    if (*p == '-') {
        if (!is_signed) return 0;
        negative = true;
        // A negative number may have a magnitude one above the largest positive one, which admits
        // -2147483648.
        limit = 2147483648u;
        p++;
    } else if (*p == '+') {
        p++;
    }
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Refuses an empty text, a sign on its own and "0x" without digits.
    if (!*p) return 0;
    uint32_t value = 0;
    for (; *p; p++) {
        uint32_t d;
        char c = *p;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0;
        // Tested before multiplying, so value never wraps. In decimal with the unsigned limit,
        // 429496729 followed by 5 gives (4294967295 - 5) / 10 = 429496729 and passes; followed by
        // 6 the quotient is 429496728 and it is refused.
        if (value > (limit - d) / base) return 0;  // overflow
        value = value * base + d;
    }
    // The loop ran with the unsigned limit when no minus was given, so signed numbers above the
    // positive maximum are caught here.
    if (is_signed && !negative && value > 2147483647u) return 0;
    *out = negative ? 0u - value : value;
    return 1;
}

uint32_t gcs_parse_number(const char* text) {
    // The signed form is the only one that takes "-"; both take "+" and "0x".
    uint32_t v = 0;
    if (!gcs_parse_checked_number(text[0] == '-', text, &v)) gcs_fail("NUMBER");
    return v;
}

// Returns 1 with a checked directive in line, 0 at the end of the text and -1 with error_token
// set. Blank, comment and !REM lines are consumed inside the loop, so the caller sees only
// directives.
int gcs_next_line(GcsScript* script, GcsLine* line) {
    char buf[GCS_MAX_LINE + 1];
    for (;;) {
        // Clears the leftovers of the previous line; handlers rely on parameters that were not
        // given being empty and their values being 0.
        std::memset(line, 0, sizeof *line);
        script->keyword[0] = 0;
        if (!script->text || script->read_offset >= static_cast<uint32_t>(script->length)) return 0;

        const char* start = script->text + script->read_offset;
        size_t rest = static_cast<uint32_t>(script->length) - script->read_offset;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', rest));
        // The last line may lack a line feed and then takes all the remaining bytes.
        size_t len = lf ? static_cast<size_t>(lf - start) : rest;
        // The offset moves past the line before any check, so even a refused line counts as read.
        script->read_offset += static_cast<uint32_t>(lf ? len + 1 : len);
        script->line_number++;
        line->line_number = script->line_number;

        // Must come before the copy, as buf has room for GCS_MAX_LINE characters and the closing
        // zero.
        if (len > static_cast<size_t>(GCS_MAX_LINE)) return fail(script, "LINE_LENGTH");
        for (size_t i = 0; i < len; i++) {
            if (gcs_control_char(static_cast<unsigned char>(start[i]))) return fail(script, "CONTROL_CHAR");
        }
        std::memcpy(buf, start, len);
        buf[len] = 0;

        const char* p = buf;
        while (is_blank(*p)) p++;
        if (*p == 0 || *p == '*') continue;  // blank or comment line

        // Matches only as a whole word in capitals; "!REMARK" falls through and fails as no
        // directive.
        if (std::strncmp(p, "!REM", 4) == 0 && (p[4] == 0 || is_blank(p[4]))) {
            p += 4;
            while (is_blank(*p)) p++;
            // Only the first word after !REM is kept, and a later !REM line replaces it.
            size_t n = 0;
            while (p[n] && !is_blank(p[n])) n++;
            if (n > GCS_REMARK_SIZE - 1) return fail(script, "REMARK_LENGTH");
            std::memcpy(script->remark, p, n);
            script->remark[n] = 0;
            continue;
        }

        if (*p != '.') return fail(script, "DIRECTIVE");
        p++;
        size_t kn = 0;
        while (p[kn] && !is_blank(p[kn])) kn++;
        if (kn == 0 || kn >= static_cast<size_t>(GCS_KEYWORD_SIZE)) return fail(script, "COMMAND_LENGTH");
        // Lowers only the letters A to Z, so ".ROMLOAD" finds the row "romload".
        for (size_t i = 0; i < kn; i++) {
            char c = p[i];
            line->keyword[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        line->keyword[kn] = 0;
        std::memcpy(script->keyword, line->keyword, kn + 1);
        p += kn;

        int row = gcs_find_syntax_row(line->keyword);
        if (row < 0) return fail(script, "UNKNOWN_COMMAND");
        line->syntax_row = row;
        const GcsSyntaxRow& syn = gcs_syntax_table[row];

        // "*" and "(" have their special meaning only where a parameter would start: "a*b" is one
        // parameter, "a *b" is a parameter and a comment.
        for (;;) {
            while (is_blank(*p)) p++;
            if (*p == 0 || *p == '*') break;
            if (*p == '(') {
                // An annotation closes the parameter list: up to the last ")",
                // then only blanks and an optional "*" comment.
                const char* close = std::strrchr(p, ')');
                if (!close) return fail(script, "ANNOTATION");
                const char* q = close + 1;
                while (is_blank(*q)) q++;
                if (*q != 0 && *q != '*') return fail(script, "ANNOTATION");
                break;
            }
            size_t tn = 0;
            while (p[tn] && !is_blank(p[tn])) tn++;
            // Checked before the copy, since param_count is the index written next and
            // GCS_MAX_PARAMS lies one past the last slot.
            if (line->param_count == GCS_MAX_PARAMS) return fail(script, "PARAM_COUNT");
            if (tn > static_cast<size_t>(GCS_PARAM_SIZE - 1)) return fail(script, "TOKEN_LENGTH");
            std::memcpy(line->params[line->param_count], p, tn);
            line->params[line->param_count][tn] = 0;
            line->param_count++;
            p += tn;
        }

        if (line->param_count < syn.min_params || line->param_count > syn.max_params)
            return fail(script, "PARAM_COUNT");

        size_t ntypes = std::strlen(syn.types);
        for (int i = 0; i < line->param_count; i++) {
            // The last type letter stands for all further parameters: with "us" the first is a
            // number and the second to the tenth are text. An empty type string makes them all
            // text.
            char type = ntypes == 0 ? 's' : syn.types[static_cast<size_t>(i) < ntypes ? i : ntypes - 1];
            if (type == 's') continue;
            uint32_t v = 0;
            if (!gcs_parse_checked_number(type == 'i', line->params[i], &v)) return fail(script, "NUMBER");
            // Text parameters skip this and keep the value 0.
            line->values[i] = v;
            // The types 'u' and 'i' have no narrower range, so the parser's own 32-bit limits are
            // all that bounds them.
            if ((type == 'b' && v > 0xFF) || (type == 'w' && v > 0xFFFF) || (type == 'a' && v > 0xFFFFFF))
                return fail(script, "VALUE_RANGE");
        }
        return 1;
    }
}
