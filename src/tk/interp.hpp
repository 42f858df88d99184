#pragma once
// The interpreter owner and the one way into Tcl: `call`, one Tcl_Obj per argument.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <tcl.h>

namespace tk {

/// A Tcl error; what() is the interpreter's message.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// An owned reference to a Tcl_Obj (move-only, never throws on release).
class Obj {
  public:
    Obj() = default;
    explicit Obj(Tcl_Obj* obj);  ///< takes a new reference
    Obj(const Obj& other) : Obj(other.obj_) {}
    Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }
    Obj& operator=(Obj other) noexcept {
        std::swap(obj_, other.obj_);
        return *this;
    }
    ~Obj();

    Tcl_Obj* get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

    std::string str() const;
    /// The elements of a list object; Error when it is not a list.
    std::vector<Obj> list(Tcl_Interp* interp = nullptr) const;

  private:
    Tcl_Obj* obj_ = nullptr;
};

/// Argument conversions for `call`: each value becomes one Tcl_Obj, never a script.
Tcl_Obj* to_obj(std::string_view text);
Tcl_Obj* to_obj(const std::string& text);
Tcl_Obj* to_obj(const char* text);
Tcl_Obj* to_obj(int value);
Tcl_Obj* to_obj(long value);
Tcl_Obj* to_obj(long long value);
Tcl_Obj* to_obj(unsigned value);
Tcl_Obj* to_obj(std::size_t value);
Tcl_Obj* to_obj(double value);
Tcl_Obj* to_obj(bool value);
Tcl_Obj* to_obj(const Obj& value);
Tcl_Obj* to_obj(const std::vector<std::string>& list);

/// Owns the Tcl interpreter with Tk loaded. One per window process (tests make
/// several in turn). Background errors go to `report_background_error`.
class Interp {
  public:
    /// Creates the interpreter, sets ::argv0, ::argv and ::argc (Tk_Init reads
    /// them; argv0 names the window class), loads Tk and routes background errors
    /// to standard error. Error when Tcl or Tk fails to start (no display).
    Interp(const std::string& argv0, const std::vector<std::string>& args);
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;
    ~Interp();

    Tcl_Interp* raw() const { return interp_; }

    /// Evaluates one command given as argument objects. Returns the result;
    /// throws Error with the interpreter's message on TCL_ERROR.
    Obj eval(const std::vector<Obj>& words);

    template <class... Args>
    Obj call(const Args&... args) {
        return eval(std::vector<Obj>{Obj(to_obj(args))...});
    }
    /// `call` giving the result as text.
    template <class... Args>
    std::string text(const Args&... args) {
        return call(args...).str();
    }

    int to_int(const Obj& obj) const;
    double to_double(const Obj& obj) const;
    bool to_bool(const Obj& obj) const;

    /// The report of an error that escaped a callback of the running event loop.
    /// The default prints "Error: " and the error's details to standard error.
    using ErrorSink = std::function<void(const std::string& message, const std::string& details)>;
    void set_error_sink(ErrorSink sink) { sink_ = std::move(sink); }
    void report_background_error(const std::string& message, const std::string& details);
    /// Reports the interpreter's current result as a background error (used where
    /// a callback cannot return TCL_ERROR, as in variable traces).
    void report_current_error();

    /// Runs the event loop until no main window is left.
    void main_loop();
    /// Handles events until `done()` holds or `timeout` has passed; true when done.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    /// Handles every event that is ready now, without waiting.
    void drain();

    /// A fresh name in the program's namespace, for commands and images.
    std::string unique_name(std::string_view prefix);
    /// The program's namespace; variables and callback commands live in it.
    static constexpr const char* NS = "::qv";

  private:
    Tcl_Interp* interp_ = nullptr;
    ErrorSink sink_;
    std::uint64_t counter_ = 0;
    Tcl_Command bgerror_ = nullptr;
};

}  // namespace tk
