#include "app/export_result.hpp"

#include <iostream>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "fileio/fileio.hpp"

namespace app {

std::string result_json(const ShownResult& result) {
    nlohmann::ordered_json record = analysis_core::to_json(result.record);
    analysis_core::append_motion(record, result.motion);
    return record.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
}

void write_export(const std::filesystem::path& path, const std::string& text) {
    fileio::replace_file(path, text);
}

// Reads: the inputs on screen (through a recalculation run now), the result.
// Changes: the file chosen in the save dialog. Reports: nothing without a result
// (the status line already names the problem); a failed write on standard error.
void App::export_json() {
    pending_.cancel();
    update();
    if (!result_) return;
    const auto path = dialogs_->save_file("", ".json", {{"JSON", "*.json"}}, "");
    if (!path || path->empty()) return;
    const std::string text = result_json(*result_);
    try {
        write_export(*path, text);
    } catch (const std::exception& error) {
        std::cerr << "Export failed: " << error.what() << std::endl;
    }
}

}  // namespace app
