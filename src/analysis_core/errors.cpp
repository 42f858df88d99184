/*
 * Builds the messages of KeyError and turns a caught exception into the text for the user. The key
 * is also stored apart from the message, so handlers need not parse it out.
 */
#include "analysis_core/errors.hpp"

#include <cerrno>
#include <new>
#include <system_error>

#include <fmt/format.h>

namespace analysis_core {

KeyError::KeyError(const std::string& key)
    : std::runtime_error("Missing key '" + key + "'"), key_(key) {}

KeyError::KeyError(const std::string& key, const std::string& where)
    : std::runtime_error("Missing key '" + key + "' in " + where), key_(key) {}

std::string failure_text(const std::exception& error, std::string_view doing) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return fmt::format("Not enough memory to {}.", doing);
    // A thread that cannot start reports EAGAIN: its stack could not be mapped.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const int code = system->code().value();
        // An error number has its errno meaning only in these two categories; elsewhere the same
        // value may stand for something unrelated, so such errors keep their own message.
        if (system->code().category() == std::generic_category() ||
            system->code().category() == std::system_category()) {
            if (code == ENOMEM || code == EAGAIN)
                return fmt::format("Not enough memory to {} ({}).", doing, error.what());
        }
    }
    return error.what();
}

}  // namespace analysis_core
