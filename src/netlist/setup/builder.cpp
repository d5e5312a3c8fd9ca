/*
 * Records netlist statements, given as method calls or as text, into m_rec for a later preparation
 * step. Statement methods store the raw call through record(), then check it and append devices,
 * links, aliases and the like under names prefixed by the namespace stack. For text, parse_nl_text
 * strips comments, run_lines walks the lines, parse_call splits one and run_call picks the builder
 * method. A source is a stored procedure that include() runs on the same builder, so it must be
 * registered first. Nothing is rolled back on an exception: what was recorded before it stays.
 */
#include "netlist/setup/builder.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "netlist/expr/expr.h"
#include "netlist/plib/pfmt.h"
#include "netlist/setup/errors.h"

namespace netlist {

namespace {

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

// Empty entries are dropped, so "A,,B" gives A and B. Setting p to c + 1 after the last piece
// moves it past text.size(), which ends the loop.
std::vector<std::string> split_names(std::string_view text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p <= text.size()) {
    std::size_t c = text.find(',', p);
    if (c == std::string_view::npos) c = text.size();
    std::string t = trim(text.substr(p, c - p));
    if (!t.empty()) out.push_back(t);
    p = c + 1;
  }
  return out;
}

builder::builder(log_fn log, void *log_ctx) : m_log(log), m_log_ctx(log_ctx) {
  // Library models go in first, so a later net_model() of the same name replaces the library
  // definition.
  m_rec.models = library_model_definitions();
}

void builder::log(log_level l, std::string_view text) const {
  if (m_log) m_log(m_log_ctx, l, text);
}

// With namespaces a and b pushed, "R1" becomes "a.b.R1"; with none pushed the name is unchanged.
std::string builder::ns_name(std::string_view name) const {
  std::string r;
  for (const auto &n : m_ns) {
    r += n;
    r += '.';
  }
  r += name;
  return r;
}

// Number counts over the whole setup, position within the innermost running source or the top
// level. If the first top-level statement is an INCLUDE, it gets number 1, position 1, and the
// first statement inside the source gets number 2, position 1. Callers record before they check,
// so a failing statement is in the list too.
void builder::record(const char *kind, std::vector<std::string> args) {
  statement_rec s;
  s.number = static_cast<int>(m_rec.statements.size()) + 1;
  if (m_proc.empty()) {
    s.position = ++m_top_count;
  } else {
    s.source = m_proc.back().first;
    s.position = ++m_proc.back().second;
  }
  s.kind = kind;
  s.args = std::move(args);
  m_rec.statements.push_back(std::move(s));
}

void builder::register_type(device_type t) {
  std::string n = t.name;
  m_types[n] = std::move(t);
}

// Registered types are searched before the library, so a registered type hides a library type of
// the same name.
const device_type *builder::find_type(std::string_view name) const {
  auto it = m_types.find(std::string(name));
  if (it != m_types.end()) return &it->second;
  return find_library_type(name);
}

void builder::register_dev(std::string_view type, std::string_view name, std::vector<std::string> params) {
  std::vector<std::string> args = {std::string(type), std::string(name)};
  for (const auto &p : params) args.push_back(p);
  record("NET_REGISTER_DEV", args);
  std::string full = ns_name(name);
  if (trim(name).empty() || trim(name) != name) throw nl_exception(plib::pfmt(msg::BAD_NAME, name));
  const device_type *t = find_type(type);
  if (!t) throw nl_exception(plib::pfmt(msg::UNKNOWN_TYPE, type, full));
  if (m_rec.device_index.count(full)) throw nl_exception(plib::pfmt(msg::DEVICE_EXISTS, full));
  // At most two positional parameters are accepted, or fewer if the type declares fewer. A type
  // with one parameter rejects two values; a type with five rejects three. Giving fewer than
  // declared is accepted here.
  if (params.size() > t->params.size() || params.size() > 2)
    throw nl_exception(plib::pfmt(msg::TOO_MANY_PARAMS, full, type, std::to_string(std::min<std::size_t>(2, t->params.size()))));
  if (t->kind == dev_kind::solver) {
    for (const auto &d : m_rec.devices)
      if (d.type == "SOLVER") throw nl_exception(plib::pfmt(msg::TWO_SOLVERS, full));
  }
  device_rec d;
  d.type = std::string(type);
  d.name = full;
  for (auto &p : params) d.params.push_back(unquote(p));
  // The index is taken before the push, so it equals the position the device is about to get.
  m_rec.device_index[full] = static_cast<int>(m_rec.devices.size());
  m_rec.devices.push_back(std::move(d));
}

void builder::add_link(std::string a, std::string b) { m_rec.links.push_back({std::move(a), std::move(b)}); }

void builder::net_c(std::string_view text) {
  record("NET_C", {std::string(text)});
  std::vector<std::string> n = split_names(text);
  if (n.size() < 2) throw nl_exception(msg::NET_C_TOO_FEW);
  std::string first = ns_name(n[0]);
  // Links form a star around the first name: "A,B,C" gives A-B and A-C. No B-C link is stored.
  for (std::size_t i = 1; i < n.size(); ++i) add_link(first, ns_name(n[i]));
}

void builder::link(std::string_view a, std::string_view b) {
  record("LINK", {std::string(a), std::string(b)});
  if (trim(a).empty() || trim(b).empty()) throw nl_exception(msg::NET_C_TOO_FEW);
  add_link(ns_name(trim(a)), ns_name(trim(b)));
}

// Duplicate alias names throw, and dippins() shares the same index, so a pin number and an alias
// cannot collide within a namespace. The target is not looked up here, so it may be defined later.
void builder::alias(std::string_view name, std::string_view target) {
  record("ALIAS", {std::string(name), std::string(target)});
  std::string full = ns_name(trim(name));
  if (m_rec.alias_index.count(full)) throw nl_exception(plib::pfmt(msg::ALIAS_EXISTS, full));
  m_rec.alias_index[full] = static_cast<int>(m_rec.aliases.size());
  m_rec.aliases.push_back({full, ns_name(trim(target))});
}

void builder::param(std::string_view full, std::string_view text) {
  record("PARAM", {std::string(full), std::string(text)});
  // Repeated settings of one parameter are all kept, in statement order.
  m_rec.params.push_back({ns_name(trim(full)), unquote(trim(text))});
}

void builder::hint(std::string_view term, std::string_view text) {
  record("HINT", {std::string(term), std::string(text)});
  std::string t = ns_name(trim(term));
  std::string h = unquote(trim(text));
  // "NC" is shorthand for ".HINT_NC", the one hint accepted. A terminal can be hinted once; a
  // second hint throws.
  if (h == "NC") h = ".HINT_NC";
  if (h != ".HINT_NC") throw nl_exception(plib::pfmt(msg::BAD_HINT, h, t));
  if (m_hinted.count(t)) throw nl_exception(plib::pfmt(msg::HINT_ADD, t));
  m_hinted[t] = true;
  m_rec.hints.push_back({t, h});
}

void builder::net_model(std::string_view text0) {
  record("NET_MODEL", {std::string(text0)});
  std::string text = trim(unquote(trim(text0)));
  // The name ends at the first blank or '('. "D1 D(Is=1n)" gives name D1 and definition
  // "D(Is=1n)", while "X(A=1)" gives X and "(A=1)", since the bracket stays with the definition.
  std::size_t sp = 0;
  while (sp < text.size() && !std::isspace(static_cast<unsigned char>(text[sp])) && text[sp] != '(') ++sp;
  std::string name = text.substr(0, sp);
  std::string def = trim(std::string_view(text).substr(sp));
  if (name.empty() || def.empty()) throw nl_exception(plib::pfmt(msg::BAD_MODEL, text, "expected NAME definition"));
  auto it = m_rec.models.find(name);
  if (it != m_rec.models.end()) log(log_level::info, plib::pfmt(msg::MODEL_OVERWRITE, name, def));
  m_rec.models[name] = def;
}

void builder::dippins(std::string_view text) {
  record("DIPPINS", {std::string(text)});
  std::vector<std::string> n = split_names(text);
  if (n.size() % 2 != 0 || n.empty()) throw nl_exception(plib::pfmt(msg::DIPPINS_ODD, text));
  std::size_t N = n.size();
  // Names come in pairs, one package row after another: the first of a pair counts up from pin 1,
  // the second counts down from pin N. With eight names the pairs land on pins 1 and 8, 2 and 7, 3
  // and 6, 4 and 5.
  for (std::size_t k = 0; k < N / 2; ++k) {
    std::size_t lo = k + 1, hi = N - k;
    for (auto [pin, target] : {std::pair{lo, n[2 * k]}, std::pair{hi, n[2 * k + 1]}}) {
      std::string full = ns_name(std::to_string(pin));
      if (m_rec.alias_index.count(full)) throw nl_exception(plib::pfmt(msg::ALIAS_EXISTS, full));
      m_rec.alias_index[full] = static_cast<int>(m_rec.aliases.size());
      m_rec.aliases.push_back({full, ns_name(target)});
    }
  }
}

void builder::optimize_frontier(std::string_view attach0, std::string_view rin, std::string_view rout) {
  record("OPTIMIZE_FRONTIER", {std::string(attach0), std::string(rin), std::string(rout)});
  std::string attach = ns_name(trim(attach0));
  bool on_alias = m_rec.alias_index.count(attach) != 0;
  std::string dev = ns_name("FRONTIER_" + std::to_string(m_frontier_count + 1));
  int moved = 0;
  // Counts link ends, not links, so a link from the point to itself adds two. Zero means there is
  // nothing to separate, and the call throws before a device is added or the frontier number
  // advances.
  for (const auto &l : m_rec.links) moved += (l.a == attach) + (l.b == attach);
  if (moved == 0) throw nl_exception(plib::pfmt(msg::FRONTIER_NONE, attach));
  ++m_frontier_count;
  const device_type *t = find_library_type("FRONTIER_DEV");
  if (m_rec.device_index.count(dev)) throw nl_exception(plib::pfmt(msg::DEVICE_EXISTS, dev));
  m_rec.device_index[dev] = static_cast<int>(m_rec.devices.size());
  m_rec.devices.push_back({t->name, dev, {unquote(trim(rin)), unquote(trim(rout))}});
  const std::string moved_to = dev + (on_alias ? ".Q" : ".I");
  for (auto &l : m_rec.links) {
    if (l.a == attach) l.a = moved_to;
    if (l.b == attach) l.b = moved_to;
  }
  // These links are added after the rewrite loop; earlier, the loop would move the attach end of
  // the second one onto the device as well. GND is given without a namespace prefix, so every
  // frontier uses the global ground.
  add_link(dev + ".G", "GND");
  add_link(attach, dev + (on_alias ? ".I" : ".Q"));
  m_rec.frontiers.push_back({dev, attach, on_alias, moved});
}

void builder::local_source(std::string_view name, source_proc proc) {
  record("LOCAL_SOURCE", {std::string(name)});
  m_sources[std::string(name)] = std::move(proc);
}

void builder::include(std::string_view name) {
  record("INCLUDE", {std::string(name)});
  auto it = m_sources.find(std::string(name));
  if (it == m_sources.end()) throw nl_exception(plib::pfmt(msg::SOURCE_MISSING, name));
  // A source that is already running would include itself again and again: refuse the
  // cycle, and bound the nesting of distinct sources as well.
  auto chain = [&] {
    std::string c;
    for (const auto &p : m_proc) c += p.first + " -> ";
    return c + std::string(name);
  };
  // The check covers the whole chain of running sources, not just the innermost, so A including B
  // including A is caught at the second A.
  for (const auto &p : m_proc)
    if (p.first == name) throw nl_exception(plib::pfmt(msg::SOURCE_CYCLE, name, chain()));
  if (m_proc.size() >= k_max_source_depth)
    throw nl_exception(plib::pfmt(msg::SOURCE_DEPTH, std::to_string(k_max_source_depth), chain()));
  source_proc proc = it->second;  // a source may re-register itself while running
  // The INCLUDE itself was recorded before this push and so counts in the including source. The
  // new entry starts at position 0, which record() raises to 1 for the first statement.
  m_proc.push_back({std::string(name), 0});
  try {
    proc(*this);
  } catch (...) {
    // The stack is restored before rethrowing, so a caller that catches the error can include the
    // same source again without a false cycle report.
    m_proc.pop_back();
    throw;
  }
  m_proc.pop_back();
}

void builder::namespace_push(std::string_view name) {
  record("NAMESPACE_PUSH", {std::string(name)});
  m_ns.push_back(std::string(name));
}

void builder::namespace_pop() {
  record("NAMESPACE_POP", {});
  // A pop with no open namespace is recorded but otherwise does nothing.
  if (!m_ns.empty()) m_ns.pop_back();
}

// Runs a source under its own name prefix, so one source can be instantiated repeatedly without
// name clashes. The record shows NAMESPACE_PUSH, INCLUDE, the source's statements and
// NAMESPACE_POP; after an exception the namespace is removed without a pop record.
void builder::submodel(std::string_view source, std::string_view instance) {
  namespace_push(instance);
  try {
    include(source);
  } catch (...) {
    m_ns.pop_back();
    throw;
  }
  namespace_pop();
}

// ---- text form ---------------------------------------------------------------------------

namespace {

struct call {
  std::string keyword;
  std::vector<std::string> args;  // raw: quoted texts keep their quotes
};

// "RES_K(10)" becomes "((10) * 1e3)". The inner parentheses keep a sum together: "RES_K(1+2)"
// becomes "((1+2) * 1e3)". Text without a listed prefix is returned unchanged.
std::string expand_unit_macro(const std::string &a) {
  static const std::pair<const char *, const char *> units[] = {
      {"RES_K(", "1e3"}, {"RES_M(", "1e6"}, {"CAP_U(", "1e-6"}, {"CAP_N(", "1e-9"}, {"CAP_P(", "1e-12"}};
  for (const auto &[pre, mul] : units) {
    std::string p(pre);
    if (a.rfind(p, 0) == 0 && a.back() == ')') return "((" + trim(a.substr(p.size(), a.size() - p.size() - 1)) + ") * " + mul + ")";
  }
  return a;
}

// Takes everything between the first '(' and the closing ')' that must end the line. Commas split
// arguments only outside quotes and nested parentheses, so "F(a, G(b,c))" has two arguments. On
// failure it returns false with the reason in err, and run_lines adds the position.
bool parse_call(const std::string &line, call &c, std::string &err) {
  std::size_t lp = line.find('(');
  if (lp == std::string::npos || line.back() != ')') {
    err = "expected KEYWORD(arguments)";
    return false;
  }
  c.keyword = trim(std::string_view(line).substr(0, lp));
  std::string body = line.substr(lp + 1, line.size() - lp - 2);
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (char ch : body) {
    if (quoted) {
      cur += ch;
      if (ch == '"') quoted = false;
      continue;
    }
    if (ch == '"') {
      quoted = true;
      cur += ch;
    } else if (ch == '(') {
      ++depth;
      cur += ch;
    } else if (ch == ')') {
      --depth;
      cur += ch;
    } else if (ch == ',' && depth == 0) {
      c.args.push_back(trim(cur));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (quoted || depth != 0) {
    err = "unbalanced quotes or parentheses";
    return false;
  }
  // "F()" yields no arguments, but "F(A,)" yields A and an empty second one, because a comma has
  // already been seen.
  if (!trim(cur).empty() || !c.args.empty()) c.args.push_back(trim(cur));
  // Quotes are syntax here: one pair is removed, as the statements themselves would.
  for (auto &a : c.args) a = (a.empty() || a.front() != '"') ? expand_unit_macro(a) : unquote(a);
  return true;
}

void run_call(builder &b, const call &c) {
  auto arg = [&](std::size_t i) -> std::string {
    // run_lines recognises this message by its ": missing argument" text, and the "unknown
    // statement" one by its start. Rewording either here would lose the file and line in the
    // error.
    if (i >= c.args.size()) throw nl_exception(c.keyword + ": missing argument " + std::to_string(i + 1));
    return c.args[i];
  };
  // net_c() and dippins() take a single comma-separated text, so the split arguments are put back
  // together. NET_C(A, B) and NET_C("A, B") therefore act alike.
  auto joined = [&]() {
    std::string r;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      if (i) r += ", ";
      r += unquote(c.args[i]);
    }
    return r;
  };
  const std::string &k = c.keyword;
  if (k == "NET_REGISTER_DEV") {
    // With two arguments or fewer the range is empty, so no iterator past the end is formed; arg()
    // reports what is missing.
    std::vector<std::string> p(c.args.size() > 2 ? c.args.begin() + 2 : c.args.end(), c.args.end());
    b.register_dev(unquote(arg(0)), unquote(arg(1)), p);
  } else if (k == "NET_C") {
    b.net_c(joined());
  } else if (k == "LINK") {
    b.link(unquote(arg(0)), unquote(arg(1)));
  } else if (k == "ALIAS") {
    b.alias(unquote(arg(0)), unquote(arg(1)));
  } else if (k == "PARAM") {
    b.param(unquote(arg(0)), arg(1));
  } else if (k == "HINT") {
    b.hint(unquote(arg(0)), unquote(arg(1)));
  } else if (k == "NET_MODEL") {
    b.net_model(unquote(arg(0)));
  } else if (k == "DIPPINS") {
    b.dippins(joined());
  } else if (k == "OPTIMIZE_FRONTIER") {
    b.optimize_frontier(unquote(arg(0)), arg(1), arg(2));
  } else if (k == "INCLUDE") {
    b.include(unquote(arg(0)));
  } else if (k == "SUBMODEL") {
    b.submodel(unquote(arg(0)), unquote(arg(1)));
  } else if (b.find_type(k)) {
    std::vector<std::string> p(c.args.size() > 1 ? c.args.begin() + 1 : c.args.end(), c.args.end());
    b.register_dev(k, unquote(arg(0)), p);
  } else {
    throw nl_exception("unknown statement " + k);
  }
}

struct nl_line {
  int number;
  std::string text;
};

void run_lines(builder &b, const std::vector<nl_line> &lines, const std::string &file) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string &t = lines[i].text;
    auto fail = [&](const std::string &why) {
      throw nl_exception(plib::pfmt(msg::NL_SYNTAX, file, std::to_string(lines[i].number), why));
    };
    if (t.rfind("SOURCE ", 0) == 0) {
      std::string name = trim(t.substr(7));
      std::vector<nl_line> body;
      std::size_t j = i + 1;
      // The body runs to the first END line and is not parsed yet, so its syntax errors appear
      // only when the source is included.
      for (; j < lines.size() && lines[j].text != "END"; ++j) body.push_back(lines[j]);
      if (j >= lines.size()) fail("SOURCE " + name + " without END");
      // Body and file name are captured by value because the source may run after this call has
      // returned. The copied lines keep their numbers, so errors still point into the file.
      b.local_source(name, [body, file](builder &bb) { run_lines(bb, body, file); });
      // Leaves i on the END line, which the loop increment then skips.
      i = j;
      continue;
    }
    call c;
    std::string err;
    if (!parse_call(t, c, err)) fail(err);
    try {
      run_call(b, c);
    } catch (const nl_exception &e) {
      // Statement errors keep the system's exact text; only syntax errors get a position.
      if (std::string(e.what()).rfind("unknown statement", 0) == 0 || std::string(e.what()).find(": missing argument") != std::string::npos)
        fail(e.what());
      throw;
    }
  }
}

}  // namespace

void parse_nl_text(builder &b, std::string_view text, std::string_view file_name) {
  std::vector<nl_line> lines;
  std::istringstream in{std::string(text)};
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // The quote state starts afresh on each line, so '#' and "//" inside a quoted text are kept,
    // but a quoted text cannot span lines.
    bool q = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') q = !q;
      if (!q && (line[i] == '#' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/'))) {
        line.resize(i);
        break;
      }
    }
    std::string t = trim(line);
    // Blank lines are dropped after being counted, so the stored numbers match the file.
    if (!t.empty()) lines.push_back({n, t});
  }
  run_lines(b, lines, std::string(file_name));
}

void load_nl_file(builder &b, const std::string &path) {
  // Binary mode may leave a carriage return at the end of a line; trim() in parse_nl_text removes
  // it.
  std::ifstream f(path, std::ios::binary);
  if (!f) throw nl_exception("cannot open " + path);
  std::stringstream ss;
  ss << f.rdbuf();
  parse_nl_text(b, ss.str(), path);
}

}  // namespace netlist
