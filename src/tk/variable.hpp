#pragma once
// String and boolean Tcl variables in the program's namespace, with write traces.

#include <functional>
#include <string>

#include "tk/interp.hpp"

namespace tk {

/// A Tcl variable `::qv::<name>` owned by C++. Its write trace (at most one) runs
/// on every write, also one that stores the text already there; an exception
/// escaping it is reported as a background error and the write stands. A script
/// `unset` drops nothing: the trace is armed again.
class Variable {
  public:
    Variable(Interp& interp, const std::string& name, Obj initial);
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    ~Variable();

    /// The fully qualified name, for -textvariable and -variable options.
    const std::string& name() const { return name_; }
    Obj get() const;
    void set(Obj value);

    /// Sets the write trace, replacing any earlier one.
    void on_write(std::function<void()> callback);
    void clear_trace();
    bool traced() const { return trace_ != nullptr; }

    struct Trace;

  protected:
    Interp& interp_;

  private:
    std::string name_;
    Trace* trace_ = nullptr;
};

class StringVar : public Variable {
  public:
    StringVar(Interp& interp, const std::string& name, const std::string& initial)
        : Variable(interp, name, Obj(to_obj(initial))) {}
    std::string str() const { return get().str(); }
    void set(const std::string& text) { Variable::set(Obj(to_obj(text))); }
};

class BoolVar : public Variable {
  public:
    BoolVar(Interp& interp, const std::string& name, bool initial)
        : Variable(interp, name, Obj(to_obj(initial))) {}
    /// The value as a boolean; Error when the text is not one.
    bool value() const { return interp_.to_bool(get()); }
    void set(bool value) { Variable::set(Obj(to_obj(value))); }
};

}  // namespace tk
