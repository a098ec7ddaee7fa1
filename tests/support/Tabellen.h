// Table-driven tests whose rows name themselves.
#pragma once

#include <ostream>
#include <string>

namespace linkfeger::tabellen {

/// gtest prints a row of a table by its `name` instead of its bytes. Bring
/// it in with `using tabellen::PrintTo;` in the namespace of the rows.
template <class Fall>
requires requires(const Fall& fall) { fall.name; }
void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

/// Names each instance of a parameterized test after its row.
struct NachName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace linkfeger::tabellen
