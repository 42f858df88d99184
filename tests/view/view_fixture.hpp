#pragma once
// The real window over the sample data set, with the real render worker (the
// program's own executable beside the data), for the view tests.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <signal.h>

#include "analysis_core/core.hpp"
#include "app/app.hpp"
#include "app/fixture.hpp"
#include "tk/interp.hpp"
#include "view/explore_view.hpp"

namespace view_test {

using namespace std::chrono_literals;

inline const char* const PREPARING = "Preparing CPU view • numerical results are current";
inline const char* const UNAVAILABLE =
    "Display unavailable • cached silhouette shown. Change view to retry.";

/// One canvas item as the test reads it back.
struct Item {
    std::string id;
    std::string type;
    std::vector<double> coords;
    std::string text;  ///< -text of a text item
};

class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk = std::make_unique<tk::Interp>("quorvane", std::vector<std::string>{});
        tk->set_error_sink(
            [this](const std::string& message, const std::string&) { errors.push_back(message); });
        core = std::make_unique<analysis_core::Core>(data_base());
        window = std::make_unique<app::App>(
            *tk, *core, app::AppPaths{core->base(), home.path() / ".quorvane" / "preferences.json"},
            std::make_unique<app_test::FakeDialogs>());
        view = &window->explore().view();
        view->set_worker_executable(worker_executable());
        before_start();
        wait_for([this] { return tk->to_bool(tk->call("winfo", "ismapped", widgets().view)); },
                 "the view canvas", 10s);
        settle();
    }

    /// Runs after the window is built, before its first recalculation.
    virtual void before_start() {}
    /// The folder that holds the data root (the sample data beside the program).
    virtual std::filesystem::path data_base() { return QV_TEST_OUTPUT_DIR; }
    /// The worker's executable, which reads the data root beside it.
    virtual std::filesystem::path worker_executable() {
        return std::filesystem::path(QV_TEST_OUTPUT_DIR) / "quorvane";
    }

    /// The program placed in `folder`, so that a worker started from it reads the data
    /// root there: a hard link, or a copy where the file system makes none.
    static std::filesystem::path worker_beside(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(QV_TEST_OUTPUT_DIR) / "quorvane";
        const fs::path to = folder / "quorvane";
        std::error_code linked;
        fs::create_hard_link(from, to, linked);
        if (linked) fs::copy_file(from, to);
        return to;
    }

    void TearDown() override {
        window.reset();
        core.reset();
        tk.reset();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    void wait_for(const std::function<bool()>& done, const char* what,
                  std::chrono::milliseconds limit = 30s) {
        ASSERT_TRUE(tk->run_until(done, limit)) << "timed out waiting for " << what;
    }
    /// Lets the pending recalculation run.
    void settle() {
        wait_for([this] { return !window->pending(); }, "the recalculation");
        tk->drain();
    }
    /// Waits until the picture of the requested key is on the canvas.
    void wait_rendered() {
        wait_for(
            [this] {
                return view->render_key() && view->render_key() == view->render_requested() &&
                       !window->pending() && camera_text().rfind("Camera: ", 0) == 0;
            },
            "the rendered picture");
    }

    /// Asks for the shaded model, kills the worker while it renders and waits for
    /// the failure texts; returns the killed worker's id.
    std::optional<pid_t> kill_the_shaded_render() {
        // A worker that holds the mesh already could answer before the kill on a
        // loaded machine: it is held still first.
        if (const auto running = view->viewer() ? view->viewer()->worker_pid() : std::nullopt) {
            EXPECT_EQ(kill(*running, SIGSTOP), 0);
        }
        window->inputs().set("mode", "Shaded model");
        window->update();
        const auto pid = view->viewer()->worker_pid();
        EXPECT_TRUE(pid);
        if (!pid) return pid;
        EXPECT_EQ(kill(*pid, SIGKILL), 0);
        wait_for([this] { return camera_text() == UNAVAILABLE; }, "the failure text");
        EXPECT_EQ(status(), render_async::STOPPED_TEXT);
        return pid;
    }

    const view::ExploreWidgets& widgets() const { return window->explore().widgets(); }
    int canvas_width() { return tk->to_int(tk->call("winfo", "width", widgets().view)); }
    int canvas_height() { return tk->to_int(tk->call("winfo", "height", widgets().view)); }
    std::string camera_text() { return tk->text(widgets().camera_text, "cget", "-text"); }
    std::string status() { return tk->text("set", window->chrome().status_var()); }

    std::vector<Item> items(const std::string& canvas) {
        std::vector<Item> out;
        for (const auto& id : tk->call(canvas, "find", "all").list(tk->raw())) {
            Item item;
            item.id = id.str();
            item.type = tk->text(canvas, "type", item.id);
            for (const auto& c : tk->call(canvas, "coords", item.id).list(tk->raw()))
                item.coords.push_back(tk->to_double(c));
            if (item.type == "text") item.text = tk->text(canvas, "itemcget", item.id, "-text");
            out.push_back(std::move(item));
        }
        return out;
    }
    std::vector<std::string> texts(const std::string& canvas) {
        std::vector<std::string> out;
        for (const auto& item : items(canvas))
            if (item.type == "text") out.push_back(item.text);
        return out;
    }
    /// The id of the picture item on the view canvas.
    std::string picture_item() {
        for (const auto& item : items(widgets().view))
            if (item.type == "image") return item.id;
        return "";
    }

    app_test::TempDir home;
    std::unique_ptr<tk::Interp> tk;
    std::unique_ptr<analysis_core::Core> core;
    std::unique_ptr<app::App> window;
    view::ExploreView* view = nullptr;
    std::vector<std::string> errors;
};

}  // namespace view_test
