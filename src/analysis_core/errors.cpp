/*
 * Builds the missing-key message and keeps the bare key beside it.
 */
#include "analysis_core/errors.hpp"

namespace analysis_core {

KeyError::KeyError(const std::string& key)
    : std::runtime_error("Missing key '" + key + "'"), key_(key) {}

}  // namespace analysis_core
