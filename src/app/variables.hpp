#pragma once
// The window's named input variables and the model names: made once at start-up
// from the preferences and the register, read and written by every page.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "tk/interp.hpp"
#include "tk/variable.hpp"
#include "window/inputs.hpp"

namespace app {

class Variables final : public window::Inputs {
  public:
    /// The string variables at their start texts (some from `pref` or the register's
    /// first model), the flags, and display name -> code in register order.
    Variables(tk::Interp& tk, const analysis_core::Core& core, nlohmann::ordered_json& pref);

    std::string v(const std::string& name) const override;
    using Inputs::set;
    void set(const std::string& name, const std::string& text) override;
    void set(const std::string& name, double value) override;
    void set(const std::string& name, int value) override;
    bool flag(const std::string& name) const override;
    void set_flag(const std::string& name, bool value) override;
    std::string var_name(const std::string& name) const override;
    std::string combo(const std::string& parent, const std::string& name,
                      const std::vector<std::string>& values, int width = 16) override;
    const std::vector<std::pair<std::string, std::string>>& names() const override {
        return names_;
    }
    std::optional<std::string> code_of(const std::string& name) const override;

    /// The named variables themselves, for their traces (KeyError for an unknown name).
    tk::StringVar& string_var(const std::string& name) const;
    tk::BoolVar& bool_var(const std::string& name) const;

  private:
    tk::Interp& tk_;
    std::map<std::string, std::unique_ptr<tk::StringVar>> vars_;
    std::map<std::string, std::unique_ptr<tk::BoolVar>> bools_;
    std::vector<std::pair<std::string, std::string>> names_;
    int combos_ = 0;
};

}  // namespace app
