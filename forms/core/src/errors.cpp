#include "forms/errors.h"

namespace forms {

DefinitionError::DefinitionError(std::string source, int line, int column, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         what),
      source_(std::move(source)),
      line_(line),
      column_(column) {}

}  // namespace forms
