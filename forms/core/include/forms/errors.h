// The run-time errors that program code can raise, and the error of a bad form definition.
#pragma once

#include <stdexcept>
#include <string>

namespace forms {

enum class ErrorCode {
    ControlCallFailed,  // a property read or write that the control refused
    Overflow,           // a conversion whose result does not fit its type
    FloatingPoint,      // an invalid operation, a division by zero or an overflow
    ObjectCreation,     // a form object that could not be created
};

// Raised by handlers' property calls and conversions; trapped only by the runtime, which reports
// it and ends the program.
class RuntimeError : public std::runtime_error {
  public:
    RuntimeError(ErrorCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    ErrorCode code() const { return code_; }

  private:
    ErrorCode code_;
};

// A form definition that cannot be read, with the place where reading stopped.
class DefinitionError : public std::runtime_error {
  public:
    DefinitionError(std::string source, int line, int column, const std::string& what);
    const std::string& source() const { return source_; }
    int line() const { return line_; }
    int column() const { return column_; }

  private:
    std::string source_;
    int line_;
    int column_;
};

// A project description that cannot start: a handler name that binds to nothing, and the like.
class StartupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace forms
