#pragma once
// Errors of the analysis core. Every error's what() is the text a user sees.

#include <stdexcept>
#include <string>

namespace analysis_core {

/// A value outside its range, a cross-field rule, or text that is not a number.
class ValueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A data file that cannot be read, or an export that cannot be written.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A key or model code that a record lacks; the message names it.
class KeyError : public std::runtime_error {
  public:
    explicit KeyError(const std::string& key);
    const std::string& key() const { return key_; }

  private:
    std::string key_;
};

/// A projection index whose axes or digests do not match; carries no message.
class IndexCheckError : public std::runtime_error {
  public:
    IndexCheckError() : std::runtime_error("") {}
};

}  // namespace analysis_core
