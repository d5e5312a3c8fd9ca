// Fuzz target: the settings file (VELDRANE.INI) read, written and read back. The
// input is the file's text; the keys and values to write come from its own lines
// (every section and key it names, and its values moved one key on), so the writes
// hit real sections. After the writes the text is parsed again: every value must
// read back as written, and writing the same settings again must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_ini.h"

namespace {

struct Pair {
    std::string section, key, value;
};

// The sections and keys the text names, in order (a crude reading of its own: the
// fuzz input decides what is asked, not whether the parser agrees).
std::vector<Pair> names_in(const std::string& text) {
    std::vector<Pair> out;
    std::string section = "general";
    size_t pos = 0;
    while (pos < text.size() && out.size() < 64) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos) continue;
        if (line[a] == '[') {
            size_t b = line.find(']', a);
            section = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            out.push_back({section, line.substr(a, eq - a), line.substr(eq + 1)});
        }
    }
    return out;
}

// A value the writer can store and the reader give back unchanged: at most 200
// characters, no line break, no blanks at either end (trimmed after the cut, which
// may end in blanks), no pair of quotes around it.
std::string storable(std::string v) {
    v = v.substr(0, 200);
    for (char& c : v)
        if (c == '\r' || c == '\n' || c == '\0') c = '_';
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    size_t a = v.find_first_not_of(" \t");
    v = a == std::string::npos ? std::string() : v.substr(a);
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v.insert(0, "x");
    return v;
}

// A section or key name the writer can store: no line break, bracket or '=', no
// blanks at either end, not a comment.
bool usable_name(const std::string& n, bool is_key) {
    if (n.empty() || n.size() > 100 || n[0] == ';' || n[0] == ' ' || n[0] == '\t') return false;
    if (n.back() == ' ' || n.back() == '\t') return false;
    if (is_key && n[0] == '[') return false;
    for (char c : n)
        if (c == '\r' || c == '\n' || c == '\0' || c == '=' || c == ']') return false;
    return !(n.size() >= 3 && static_cast<unsigned char>(n[0]) == 0xEF);
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    IniDocument doc;
    host_ini_parse(text, doc);
    check(host_ini_text(doc) == text);  // a file read and written untouched stays byte for byte

    char out[1024];
    std::vector<Pair> pairs = names_in(text);
    for (const Pair& p : pairs) host_ini_get(doc, p.section.c_str(), p.key.c_str(), "d", out, sizeof out);

    // Write each named key the value of the next one, and a few new keys and sections.
    std::vector<Pair> written;
    for (size_t i = 0; i < pairs.size(); i++) {
        const Pair& p = pairs[i];
        if (!usable_name(p.section, false) || !usable_name(p.key, true)) continue;
        std::string v = storable(pairs[(i + 1) % pairs.size()].value);
        host_ini_set(doc, p.section.c_str(), p.key.c_str(), v.c_str());
        written.push_back({p.section, p.key, v});
    }
    host_ini_set(doc, "fuzz", "added", "1");
    written.push_back({"fuzz", "added", "1"});

    IniDocument again;
    std::string once = host_ini_text(doc);
    host_ini_parse(once, again);
    // The last value written for a key is what reads back (a key written twice keeps
    // the second value: walk the writes from the end).
    for (size_t i = written.size(); i-- > 0;) {
        const Pair& w = written[i];
        bool later = false;
        for (size_t j = i + 1; j < written.size() && !later; j++)
            later = strcasecmp(written[j].section.c_str(), w.section.c_str()) == 0 &&
                    strcasecmp(written[j].key.c_str(), w.key.c_str()) == 0;
        if (later) continue;
        host_ini_get(again, w.section.c_str(), w.key.c_str(), "\x01missing", out, sizeof out);
        check(w.value == out);
    }
    // Writing the same settings again changes nothing.
    for (const Pair& w : written) host_ini_set(again, w.section.c_str(), w.key.c_str(), w.value.c_str());
    check(host_ini_text(again) == once);
    return 0;
}
