#pragma once
// C++ callbacks as Tcl commands: plain commands, event bindings and `after` timers.
// Each is owned by a move-only object; the command goes away with its owner.

#include <functional>
#include <string>
#include <vector>

#include "tk/first_time.hpp"
#include "tk/interp.hpp"

namespace tk {

/// The arguments a callback command was invoked with (not counting its name).
class Args {
  public:
    Args(Interp& interp, int objc, Tcl_Obj* const* objv)
        : interp_(interp), objc_(objc), objv_(objv) {}
    std::size_t size() const { return objc_ > 0 ? static_cast<std::size_t>(objc_ - 1) : 0; }
    std::string str(std::size_t i) const;
    int integer(std::size_t i) const;
    double number(std::size_t i) const;
    Obj obj(std::size_t i) const;
    /// Sets the command's result (for -validatecommand and similar).
    void result(const Obj& value) const;

  private:
    const Tcl_Obj* at(std::size_t i) const;
    Interp& interp_;
    int objc_;
    Tcl_Obj* const* objv_;
};

using Handler = std::function<void(const Args&)>;

/// A Tcl command in the program's namespace that runs a C++ handler. An exception
/// escaping the handler becomes a Tcl error with the exception's message, so an
/// event's error is reported through the background-error report and the loop
/// goes on. The command may be deleted while it runs (Tcl_Preserve).
class Command {
  public:
    Command() = default;
    Command(Interp& interp, Handler handler, std::string_view prefix = "cb");
    Command(Interp& interp, std::function<void()> handler, std::string_view prefix = "cb");
    Command(Command&& other) noexcept;
    Command& operator=(Command&& other) noexcept;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    ~Command();

    /// The fully qualified command name, to pass as a -command option.
    const std::string& name() const { return name_; }
    explicit operator bool() const { return state_ != nullptr; }
    void reset();

    struct State;

  private:
    static void on_deleted(void* data);
    State* state_ = nullptr;
    std::string name_;
};

/// An event binding `bind path sequence` to a C++ handler. `fields` are the %
/// substitutions handed to the handler as arguments, in order (e.g. "%x", "%y").
/// The binding is removed when its owner dies, if the window still exists.
class Binding {
  public:
    Binding() = default;
    Binding(Interp& interp, std::string path, std::string sequence, Handler handler,
            const std::vector<std::string>& fields = {});
    Binding(Interp& interp, std::string path, std::string sequence, std::function<void()> handler);
    Binding(Binding&&) noexcept = default;
    Binding& operator=(Binding&& other) noexcept;
    ~Binding();

  private:
    void unbind() noexcept;
    Interp* interp_ = nullptr;
    std::string path_;
    std::string sequence_;
    Command command_;
};

/// A one-shot `after` timer handle; empty while nothing is armed. The handle is
/// empty again when its callback starts, so the callback may re-arm it. An error
/// of its callback is reported once: the same message from a later run of this
/// handle is not reported again, so a timer that fails on every round does not
/// fill standard error.
class After {
  public:
    explicit After(Interp& interp) : interp_(&interp) {}
    After(const After&) = delete;
    After& operator=(const After&) = delete;
    ~After();

    /// Cancels the pending run, if any, and arms `callback` `ms` milliseconds ahead.
    void arm(int ms, std::function<void()> callback);
    /// Cancels the pending run; nothing when empty.
    void cancel();
    bool empty() const { return id_.empty(); }
    bool armed() const { return !id_.empty(); }

  private:
    Interp* interp_;
    std::string id_;
    std::function<void()> callback_;
    Command command_;
    // The distinct failure messages a timer handle remembers.
    FirstTime reported_{32};
};

}  // namespace tk
