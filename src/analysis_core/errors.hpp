#pragma once
// Errors of the analysis core. Every error's what() is the text a user sees.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fileio/fileio.hpp"

namespace analysis_core {

/// A value outside its range, a cross-field rule, or text that is not a number.
class ValueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A data file that cannot be read, or an export that cannot be written: the
/// file layer's own error, so that one catch serves both levels.
using fileio::FileError;

/// A key or model code that a record lacks; the message names it and, where the
/// record came from a file, `where` names the record, its model and the file.
class KeyError : public std::runtime_error {
  public:
    explicit KeyError(const std::string& key);
    KeyError(const std::string& key, const std::string& where);
    const std::string& key() const { return key_; }

  private:
    std::string key_;
};

/// A projection index that fails its checks (axes, digests, projection sizes); the
/// message names the file and what does not match.
class IndexCheckError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The text a user sees for a failure while doing `doing` ("draw the chart"): running
/// out of memory, or of what a new thread needs, says so ("Not enough memory to draw
/// the chart."); any other error gives its own message.
std::string failure_text(const std::exception& error, std::string_view doing);

}  // namespace analysis_core
