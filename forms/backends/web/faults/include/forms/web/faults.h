// The page's test build only: the address of the page can make one property call of the program
// fail, "?fault=CONTROL.PROPERTY.read" or ".write", optionally followed by ".N", the calls that
// still succeed first. The released page links none of this.
#pragma once

#include <optional>
#include <string_view>

#include "forms/runtime.h"

namespace forms::web {

// The fault named by the query's `fault` key (a whole key: `?default=1` names none); nullopt
// when the query has no such key. A `fault` whose value is not of the form above throws
// std::invalid_argument naming it.
std::optional<Fault> fault_from_query(std::string_view query);

// Injects the fault that the page's address names into `runtime`, if it names one.
void inject_address_fault(Runtime& runtime);

}  // namespace forms::web
