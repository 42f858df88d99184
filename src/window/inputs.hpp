#pragma once
// The named input variables every page reads and writes: the Explore inputs, the
// toolbar's choices and each page's own selectors, with the model names.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace window {

/// All calls run on the Tk thread.
class Inputs {
  public:
    /// The current text of the named string variable (Error for an unknown name).
    virtual std::string v(const std::string& name) const = 0;
    /// Stores a text; the variable's trace runs at once.
    virtual void set(const std::string& name, const std::string& text) = 0;
    void set(const std::string& name, const char* text) { set(name, std::string(text)); }
    /// Stores a number as its shortest round-trip text with a point ("1.0", "0.8").
    virtual void set(const std::string& name, double value) = 0;
    /// Stores an integer in plain decimal.
    virtual void set(const std::string& name, int value) = 0;
    /// The named boolean variable (`motion`, `sensitivity`, `link`, ...).
    virtual bool flag(const std::string& name) const = 0;
    virtual void set_flag(const std::string& name, bool value) = 0;
    /// The Tcl name of a named string or boolean variable, for -textvariable/-variable.
    virtual std::string var_name(const std::string& name) const = 0;

    /// A read-only combo box in `parent` bound to the named string variable,
    /// returned unplaced (its path).
    virtual std::string combo(const std::string& parent, const std::string& name,
                              const std::vector<std::string>& values, int width = 16) = 0;

    /// Display name -> model code, in register order (a later duplicate name's code).
    virtual const std::vector<std::pair<std::string, std::string>>& names() const = 0;
    /// The code of a display name, or none.
    virtual std::optional<std::string> code_of(const std::string& name) const = 0;

  protected:
    ~Inputs() = default;
};

}  // namespace window
