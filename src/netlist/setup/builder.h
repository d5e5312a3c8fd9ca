// setup/builder.h — the statements circuit descriptions issue (device registration, NET_C,
// ALIAS, PARAM, HINT, NET_MODEL, DIPPINS, OPTIMIZE_FRONTIER, LOCAL_SOURCE, INCLUDE, SUBMODEL)
// and the recorded setup they build. Names are recorded as namespaced texts and resolved
// only at prepare, so a statement may name what a later statement creates.
// Calls: the builder members below; parse_nl_text / load_nl_file for the text form.
// Not provided: fallback from a namespace to outer namespaces (models define their own nets).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "netlist/library/library.h"
#include "netlist/nl_base.h"

namespace netlist {

class builder;
using source_proc = std::function<void(builder &)>;

struct statement_rec {
  int number;                     // position in the whole netlist, from 1
  std::string source;             // procedure being run ("" outside any)
  int position;                   // position within that procedure, from 1
  std::string kind;               // "NET_REGISTER_DEV", "NET_C", ...
  std::vector<std::string> args;  // exact texts as passed
};

struct device_rec {
  std::string type;
  std::string name;                 // namespaced
  std::vector<std::string> params;  // positional texts, quotes removed
};

struct link_rec {
  std::string a, b;  // namespaced names
};

struct alias_rec {
  std::string name, target;  // namespaced
};

struct param_rec {
  std::string full, value;  // namespaced full name, value text
};

struct hint_rec {
  std::string term, text;
};

struct frontier_rec {
  std::string device;  // FRONTIER_DEV name
  std::string attach;  // namespaced attach name
  bool on_alias;       // attach named a registered alias
  int moved;           // links rewired
};

struct recorded_setup {
  std::vector<statement_rec> statements;
  std::vector<device_rec> devices;
  std::unordered_map<std::string, int> device_index;
  std::vector<link_rec> links;
  std::vector<alias_rec> aliases;
  std::unordered_map<std::string, int> alias_index;
  std::vector<param_rec> params;
  std::vector<hint_rec> hints;
  std::map<std::string, std::string> models;  // name -> definition text
  std::vector<frontier_rec> frontiers;
};

class builder {
 public:
  builder(log_fn log, void *log_ctx);

  // Statements.
  void register_dev(std::string_view type, std::string_view name, std::vector<std::string> params = {});
  void net_c(std::string_view text);
  void link(std::string_view a, std::string_view b);
  void alias(std::string_view name, std::string_view target);
  void param(std::string_view full, std::string_view text);
  void hint(std::string_view term, std::string_view text);
  void net_model(std::string_view text);
  void dippins(std::string_view text);
  void optimize_frontier(std::string_view attach, std::string_view rin, std::string_view rout);
  void local_source(std::string_view name, source_proc proc);
  void include(std::string_view name);
  void submodel(std::string_view source, std::string_view instance);
  void namespace_push(std::string_view name);
  void namespace_pop();

  // Device types beyond the library (the wrapper's analog-callback output type).
  void register_type(device_type t);
  const device_type *find_type(std::string_view name) const;

  const recorded_setup &recorded() const { return m_rec; }
  std::string ns_name(std::string_view name) const;  // current namespace prefix + name
  void log(log_level l, std::string_view text) const;

 private:
  void record(const char *kind, std::vector<std::string> args);
  void add_link(std::string a, std::string b);

  log_fn m_log;
  void *m_log_ctx;
  recorded_setup m_rec;
  std::vector<std::string> m_ns;                         // namespace stack
  std::unordered_map<std::string, source_proc> m_sources;
  std::vector<std::pair<std::string, int>> m_proc;       // running procedures and statement counts
  static constexpr std::size_t k_max_source_depth = 32;  // INCLUDE / SUBMODEL nesting
  int m_top_count = 0;                                   // statements outside any procedure
  std::map<std::string, device_type> m_types;
  std::unordered_map<std::string, bool> m_hinted;        // terms already hinted
  int m_frontier_count = 0;
};

// Statement text form: one statement a line in call form, "#" comments, local sources as
// "SOURCE name" ... "END" blocks. Throws nl_exception "<file>:<line>: <reason>".
void parse_nl_text(builder &b, std::string_view text, std::string_view file_name = "<text>");
void load_nl_file(builder &b, const std::string &path);

// Splits "a, b, c" at commas (blanks trimmed, empty entries dropped).
std::vector<std::string> split_names(std::string_view text);

}  // namespace netlist
