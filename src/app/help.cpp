// The help dialog and the user manual.
#include "app/help.hpp"

#include <system_error>

#include "app/app.hpp"
#include "app/constants.hpp"
#include "app/platform.hpp"

namespace app {

// Reads, changes: nothing. Reports: the help text in an information dialog.
void App::help() {
    dialogs_->info(HELP_TITLE, HELP_TEXT);
}

// Reads: the manual beside the model data. Changes: starts the document opener,
// never waited for; a timer watches for its end. Reports: a missing manual, an
// opener that cannot be started, or one that ends with a failure status, in an
// error dialog.
void App::open_manual() {
    const auto manual = manual_path(paths_.base);
    std::error_code error;
    if (!std::filesystem::is_regular_file(manual, error)) {
        dialogs_->error(MANUAL_TITLE, MANUAL_MISSING);
        return;
    }
    const auto not_opened = [this](const std::string& reason) {
        dialogs_->error(MANUAL_TITLE, std::string(MANUAL_NOT_OPENED) + "\n\n" + reason);
    };
    const std::string program = opener();
    if (const int failed = openers_.start({program, manual.string()}, not_opened))
        not_opened(std::system_category().message(failed) + ": " + program);
}

}  // namespace app
