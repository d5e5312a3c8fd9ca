// nl_base.h — basic types of the circuit simulator: time in ticks of 1e-10 s, log levels,
// the exception every rejected statement or failed prepare raises, and device parameters
// (param_t, param_num_t<T>) that the wrapper looks up by full name and sets while running.
// Not provided here: the machine itself (runtime/machine.h).
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace netlist {

using netlist_time = std::int64_t;  // ticks of 1e-10 s
inline constexpr netlist_time ticks_per_second = 10'000'000'000;

// The longest span a conversion gives, about 116 days: far past any run, and small
// enough that a timer set 32 such periods ahead cannot overflow.
inline constexpr netlist_time max_ticks = ticks_per_second * 10'000'000;

// Spans past max_ticks (a 0 Hz clock's infinite period) saturate; NaN gives 0.
inline netlist_time seconds_to_ticks(double s) {
  if (s != s) return 0;
  const double t = s * 1e10;
  if (t >= static_cast<double>(max_ticks)) return max_ticks;
  if (t <= -static_cast<double>(max_ticks)) return -max_ticks;
  return static_cast<netlist_time>(t + (s >= 0 ? 0.5 : -0.5));
}
inline double ticks_to_seconds(netlist_time t) { return static_cast<double>(t) * 1e-10; }

enum class log_level { debug, verbose, info, warning, error, fatal };  // 0..5
using log_fn = void (*)(void *ctx, log_level, std::string_view text);

struct nl_exception : std::runtime_error {
  using runtime_error::runtime_error;
};

class machine;

// A device parameter. The machine owns every instance; values change through set().
class param_t {
 public:
  enum kind_t { logic, integer, floating, text };
  virtual ~param_t() = default;
  kind_t kind() const { return m_kind; }
  const std::string &name() const { return m_name; }  // full name "DEV.PARAM"
  int device() const { return m_device; }               // index of the owning device
  int index() const { return m_index; }                 // position in the type's parameter list

 protected:
  param_t(machine *owner, int device, int index, kind_t k, std::string name)
      : m_owner(owner), m_device(device), m_index(index), m_kind(k), m_name(std::move(name)) {}
  void notify();  // tells the owning machine (defined in runtime/machine.cpp)

 private:
  machine *m_owner;
  int m_device;
  int m_index;
  kind_t m_kind;
  std::string m_name;
};

template <class T>
class param_num_t : public param_t {
 public:
  param_num_t(machine *owner, int device, int index, kind_t k, std::string name, T v)
      : param_t(owner, device, index, k, std::move(name)), m_value(v) {}
  T operator()() const { return m_value; }
  // No-op when equal; otherwise store and notify the owner at once. A refused change
  // (a parameter that cannot change while running) leaves the old value.
  void set(T v) {
    if (v == m_value) return;
    T old = m_value;
    m_value = v;
    try {
      notify();
    } catch (...) {
      m_value = old;
      throw;
    }
  }
  void init(T v) { m_value = v; }  // store without notification (prepare)

 private:
  T m_value;
};

class param_str_t : public param_t {
 public:
  param_str_t(machine *owner, int device, int index, std::string name, std::string v)
      : param_t(owner, device, index, text, std::move(name)), m_value(std::move(v)) {}
  const std::string &operator()() const { return m_value; }
  void init(std::string v) { m_value = std::move(v); }

 private:
  std::string m_value;
};

template <class T>
param_num_t<T> *param_cast(param_t &p) {
  if constexpr (std::is_same_v<T, bool>) {
    return p.kind() == param_t::logic ? static_cast<param_num_t<T> *>(&p) : nullptr;
  } else if constexpr (std::is_same_v<T, int>) {
    return p.kind() == param_t::integer ? static_cast<param_num_t<T> *>(&p) : nullptr;
  } else {
    return p.kind() == param_t::floating ? static_cast<param_num_t<T> *>(&p) : nullptr;
  }
}

}  // namespace netlist
