/*
 * Stands in for the application window so that the Graphs page can be tested with real widgets but
 * without the other pages. Text inputs live in Tcl variables, which widgets and tests share by
 * name. Requests for a recalculation, log lines and dialogs are only recorded, so nothing is
 * recalculated by itself and a test calls the page directly. The interpreter and the Core are held
 * by reference and must outlive the window.
 */
#pragma once
// A window for the Graphs page alone: real Tcl variables and widgets in a real
// interpreter, a page deck reduced to "which page is on show", and dialogs that
// the test answers.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tk/interp.hpp"
#include "tk/path.hpp"
#include "tk/variable.hpp"
#include "window/window.hpp"

namespace charts_test {

// A test sets answer before the page asks, then reads what the page passed in. An empty answer
// plays the part of a cancelled dialog.
class FakeDialogs final : public window::Dialogs {
  public:
    std::optional<std::filesystem::path> answer;
    int asked = 0;
    std::string last_title;
    std::string last_extension;
    std::vector<FileType> last_types;
    std::string last_initial_file;

    std::optional<std::filesystem::path> save_file(const std::string& title, const std::string& ext,
                                                   const std::vector<FileType>& types,
                                                   const std::string& initial_file) override {
        // Counted even when the answer is a cancel, so a test can tell a dialog that was cancelled
        // from one that never opened.
        ++asked;
        last_title = title;
        last_extension = ext;
        last_types = types;
        last_initial_file = initial_file;
        return answer;
    }
    /// The error message boxes shown, as "title: message".
    std::vector<std::string> errors;
    void error(const std::string& title, const std::string& message) override {
        errors.push_back(title + ": " + message);
    }
    void info(const std::string&, const std::string&) override {}
};

// Implements the three window interfaces in one object, so a value set through one of them is seen
// through the others.
class FakeWindow final : public window::Inputs, public window::Recalc, public window::Chrome {
  public:
    FakeWindow(tk::Interp& tk, const analysis_core::Core& core)
        : tk_(tk), core_(core), sensitivity_(tk, "sensitivity", false) {
        // The pairs hold the id shown to the user first and the code second; code_of() relies on
        // this order.
        for (const auto& m : core.models()) names_.emplace_back(m.id(), m.code);
        add("graph", "Force vs wind speed");
        // Takes the first model, so the Core must have at least one.
        add("animal", core.models().front().id());
        add("font", "11");
        for (const auto* page : {&explore_, &compare_, &graphs_}) tk.call("ttk::frame", *page);
        // Only the graphs frame is packed; the other two exist but take no room. With the fixed
        // geometry below, the page gets a real size once Tk has processed its events.
        tk.call("pack", graphs_, "-fill", "both", "-expand", 1);
        tk.call("wm", "geometry", ".", "1100x700+0+0");
        shown_ = graphs_;
    }

    /// The three parts of the window, all this one.
    window::Window parts() { return {*this, *this, *this}; }

    // Public so that a test can change colours between two draws; changing it notifies nobody.
    window::Palette palette_{"#f2f4f6", "#ffffff", "#18232c", "#52616d", "#c6e0ed", false};
    int schedules = 0;
    std::vector<std::string> log;
    FakeDialogs fake_dialogs;

    // Only "graph", "animal" and "font" exist here; another name makes at() throw
    // std::out_of_range.
    std::string v(const std::string& name) const override { return vars_.at(name)->str(); }
    void set(const std::string& name, const std::string& text) override {
        vars_.at(name)->set(text);
    }
    // std::to_string writes six decimals, so 1.2 is stored as "1.200000".
    void set(const std::string& name, double value) override { set(name, std::to_string(value)); }
    void set(const std::string& name, int value) override { set(name, std::to_string(value)); }
    bool flag(const std::string& name) const override {
        if (name != "sensitivity") throw tk::Error("no flag " + name);
        return sensitivity_.value();
    }
    void set_flag(const std::string& name, bool value) override {
        if (name != "sensitivity") throw tk::Error("no flag " + name);
        sensitivity_.set(value);
    }
    std::string var_name(const std::string& name) const override { return vars_.at(name)->name(); }
    // Only counts. A test that expects a new chart after this must call draw_graph() itself.
    void schedule() override { ++schedules; }
    analysis_core::ConditionArgs conditions() override { return {}; }
    void log_timing(const std::string& message) override { log.push_back(message); }
    void set_status(const std::string&) override {}
    const window::Palette& palette() const override { return palette_; }
    int font_size() const override { return std::stoi(v("font")); }
    std::string select() override { return shown_; }
    // Changes only the remembered name. The frames stay as they are in Tk, so a page hidden in
    // this sense can still receive size events.
    std::string select(const std::string& page) override { return shown_ = page; }
    int index(const std::string& page) const override {
        // A path that is neither explore nor compare yields 2, the index of the graphs page.
        return page == explore_ ? 0 : page == compare_ ? 1 : 2;
    }
    const std::string& explore_page() const override { return explore_; }
    const std::string& compare_page() const override { return compare_; }
    const std::string& graphs_page() const override { return graphs_; }
    const std::vector<std::pair<std::string, std::string>>& names() const override {
        return names_;
    }
    // Looks the id up in list order, so the first of two equal ids would win; an unknown id gives
    // nullopt.
    std::optional<std::string> code_of(const std::string& name) const override {
        for (const auto& [id, code] : names_) {
            if (id == name) return code;
        }
        return std::nullopt;
    }
    std::string combo(const std::string& parent, const std::string& name,
                      const std::vector<std::string>& values, int width) override {
        const std::string path = tk::child(parent, "combo_" + name);
        // The box is tied to the Tcl variable, so a choice made in it is what v(name) returns
        // next, and set() changes the text it shows.
        tk_.call("ttk::combobox", path, "-textvariable", var_name(name), "-values", values,
                 "-state", "readonly", "-width", width);
        return path;
    }
    const analysis_core::Core& core() const override { return core_; }
    tk::Interp& tk() override { return tk_; }
    const std::optional<window::ShownResult>& result() const override { return result_; }
    window::Dialogs& dialogs() override { return fake_dialogs; }

  private:
    // The name must be added before v(), set() or var_name() is called with it. Adding the same
    // name again replaces the variable object.
    void add(const std::string& name, const std::string& initial) {
        vars_[name] = std::make_unique<tk::StringVar>(tk_, name, initial);
    }
    tk::Interp& tk_;
    const analysis_core::Core& core_;
    std::map<std::string, std::unique_ptr<tk::StringVar>> vars_;
    tk::BoolVar sensitivity_;
    std::vector<std::pair<std::string, std::string>> names_;
    std::string explore_ = ".explore", compare_ = ".compare", graphs_ = ".graphs", shown_;
    // Stays empty, so the page sees a window in which no result has been shown yet.
    std::optional<window::ShownResult> result_;
};

}  // namespace charts_test
