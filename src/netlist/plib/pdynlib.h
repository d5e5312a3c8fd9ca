// plib/pdynlib.h — a table of precompiled solver entry points looked up by name.
// The analog-circuit wrapper installs one (possibly empty) into the machine; an empty
// library selects the reference (dense) linear solver, a non-empty one the prepared path.
// Not provided: loading shared objects at run time (every table is compiled in).
#pragma once
#include <string_view>

namespace plib {

class static_library {
 public:
  struct symbol {
    const char *name;  // "" ends the table
    void *addr;
  };
  explicit static_library(const symbol *table) : m_table(table) {}
  bool empty() const { return m_table == nullptr || m_table[0].name == nullptr || m_table[0].name[0] == 0; }
  void *find(std::string_view name) const {
    for (const symbol *s = m_table; s && s->name && s->name[0]; ++s)
      if (name == s->name) return s->addr;
    return nullptr;
  }

 private:
  const symbol *m_table;
};

}  // namespace plib
