// plib/pfmt.h — positional "{1}" formatting for the simulator's message texts.
// pfmt("Device already exists: {1}", name) replaces every {k} with the k-th argument.
// Not provided: width, precision or any other format option.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace plib {

inline std::string pfmt_list(std::string_view fmt, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(fmt.size() + 32);
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '{' && i + 2 < fmt.size() && fmt[i + 1] >= '1' && fmt[i + 1] <= '9' && fmt[i + 2] == '}') {
      std::size_t k = static_cast<std::size_t>(fmt[i + 1] - '1');
      if (k < args.size()) out += *(args.begin() + k);
      i += 2;
      continue;
    }
    out += fmt[i];
  }
  return out;
}

template <class... A>
std::string pfmt(std::string_view fmt, const A &...a) {
  return pfmt_list(fmt, {std::string_view(a)...});
}

// Shortest text that reads back as the same double ("24000", "0.5", "1e-09").
inline std::string num_text(double v) {
  char buf[40];
  if (v == static_cast<double>(static_cast<long long>(v)) && v > -1e15 && v < 1e15) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
  }
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace plib
