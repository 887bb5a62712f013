#include "forms/errors.h"

namespace forms {

const char* error_code_name(ErrorCode code) {
    switch (code) {
        case ErrorCode::ControlCallFailed:
            return "failed control call";
        case ErrorCode::Overflow:
            return "overflow";
        case ErrorCode::FloatingPoint:
            return "floating-point error";
        case ErrorCode::ObjectCreation:
            return "object creation failed";
    }
    return "?";
}

DefinitionError::DefinitionError(std::string source, int line, int column, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         what),
      source_(std::move(source)),
      line_(line),
      column_(column) {}

}  // namespace forms
