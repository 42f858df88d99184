#include "app/export_result.hpp"

#include <iostream>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "fileio/fileio.hpp"

namespace app {

namespace {

// A zero is written as 0.0 whatever its sign: "-0.0" would read as a value
// below zero. Values from the data files can carry the sign.
void unsign_zeros(nlohmann::ordered_json& value) {
    if (value.is_number_float() && value.get<double>() == 0.0) {
        value = 0.0;
    } else if (value.is_structured()) {
        for (auto& item : value) unsign_zeros(item);
    }
}

}  // namespace

std::string result_json(const window::ShownResult& result) {
    nlohmann::ordered_json record = analysis_core::to_json(result.record);
    analysis_core::append_motion(record, result.motion);
    unsign_zeros(record);
    return record.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
}

void write_export(const std::filesystem::path& path, const std::string& text) {
    fileio::replace_file(path, text);
}

// Reads: the inputs on screen (through a recalculation run now), the result.
// Changes: the file chosen in the save dialog. Reports: nothing without a result
// (the status line already names the problem); a failed write on standard error
// and in an error message box, so that nobody takes the file for saved.
void App::export_json() {
    pending_.cancel();
    update();
    if (!result_) return;
    const auto path = frame_->dialogs().save_file("", ".json", {{"JSON", "*.json"}}, "");
    if (!path || path->empty()) return;
    const std::string text = result_json(*result_);
    try {
        write_export(*path, text);
    } catch (const std::exception& error) {
        const std::string text = analysis_core::failure_text(error, "export the result");
        std::cerr << "Export failed: " << text << std::endl;
        frame_->dialogs().error("Export failed", text);
    }
}

}  // namespace app
