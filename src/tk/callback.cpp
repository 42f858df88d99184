#include "tk/callback.hpp"

#include <exception>

namespace tk {

// Lives apart from Command because Tcl keeps this pointer as client data: a Command can move while
// the State stays at its address.
struct Command::State {
    Interp* interp;
    Handler handler;
    Command* owner;
    Tcl_Command token = nullptr;
};

namespace {

// Usage: the generated name and the arguments its owner expects. Results: what the
// handler set, or the message of an exception that escaped it (TCL_ERROR).
int invoke(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* state = static_cast<Command::State*>(data);
    // A handler may delete its own command. Until the matching release, Tcl_EventuallyFree puts
    // off freeing the State, so the running handler stays valid.
    Tcl_Preserve(state);
    int code = TCL_OK;
    try {
        Tcl_ResetResult(interp);
        state->handler(Args(*state->interp, objc, objv));
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, to_obj(error.what()));
        code = TCL_ERROR;
    } catch (...) {
        Tcl_SetObjResult(interp, to_obj("unknown C++ exception"));
        code = TCL_ERROR;
    }
    Tcl_Release(state);
    return code;
}

void free_state(char* data) {
    delete reinterpret_cast<Command::State*>(data);
}

}  // namespace

// The command is gone (deleted by its owner, by a script or with the interpreter):
// the owner becomes empty, the state is freed once no call of it runs any more.
void Command::on_deleted(void* data) {
    auto* state = static_cast<State*>(data);
    if (state->owner) state->owner->state_ = nullptr;
    state->owner = nullptr;
    Tcl_EventuallyFree(state, free_state);
}

std::string Args::str(std::size_t i) const {
    return obj(i).str();
}
int Args::integer(std::size_t i) const {
    return interp_.to_int(obj(i));
}
double Args::number(std::size_t i) const {
    return interp_.to_double(obj(i));
}
Obj Args::obj(std::size_t i) const {
    return Obj(const_cast<Tcl_Obj*>(at(i)));
}
void Args::result(const Obj& value) const {
    Tcl_SetObjResult(interp_.raw(), to_obj(value));
}

const Tcl_Obj* Args::at(std::size_t i) const {
    // Indices skip the command name in objv_[0]: at(0) reads objv_[1]. With one argument, at(1)
    // throws "expected at least 2".
    if (i >= size()) throw Error("wrong # args: expected at least " + std::to_string(i + 1));
    return objv_[i + 1];
}

Command::Command(Interp& interp, Handler handler, std::string_view prefix)
    : name_(interp.unique_name(prefix)) {
    state_ = new State{&interp, std::move(handler), this};
    state_->token = Tcl_CreateObjCommand(interp.raw(), name_.c_str(), invoke, state_, on_deleted);
}

Command::Command(Interp& interp, std::function<void()> handler, std::string_view prefix)
    : Command(interp, Handler([fn = std::move(handler)](const Args&) { fn(); }), prefix) {}

Command::Command(Command&& other) noexcept : state_(other.state_), name_(std::move(other.name_)) {
    other.state_ = nullptr;
    // Tcl still holds the same State, so only its back pointer changes; otherwise on_deleted()
    // would write into the moved-from object.
    if (state_) state_->owner = this;
}

Command& Command::operator=(Command&& other) noexcept {
    if (this != &other) {
        reset();
        state_ = other.state_;
        name_ = std::move(other.name_);
        other.state_ = nullptr;
        if (state_) state_->owner = this;
    }
    return *this;
}

Command::~Command() {
    reset();
}

void Command::reset() {
    State* state = state_;
    state_ = nullptr;
    if (!state) return;
    // Detach first: the delete callback must not reach back into this owner.
    state->owner = nullptr;
    Tcl_Interp* raw = state->interp->raw();
    // A dying interpreter deletes its commands itself, which still leads to on_deleted(), so the
    // State is freed either way.
    if (!Tcl_InterpDeleted(raw)) Tcl_DeleteCommandFromToken(raw, state->token);
}

namespace {

std::string binding_script(const std::string& command, const std::vector<std::string>& fields) {
    std::vector<std::string> words{command};
    words.insert(words.end(), fields.begin(), fields.end());
    // The command name comes first, then the fields: name cb with fields %x and %y gives "cb %x
    // %y", which Tk fills in for each event.
    return Obj(to_obj(words)).str();
}

}  // namespace

Binding::Binding(Interp& interp, std::string path, std::string sequence, Handler handler,
                 const std::vector<std::string>& fields)
    : interp_(&interp),
      path_(std::move(path)),
      sequence_(std::move(sequence)),
      command_(interp, std::move(handler), "bind") {
    interp.call("bind", path_, sequence_, binding_script(command_.name(), fields));
}

Binding::Binding(Interp& interp, std::string path, std::string sequence,
                 std::function<void()> handler)
    : Binding(interp, std::move(path), std::move(sequence),
              Handler([fn = std::move(handler)](const Args&) { fn(); })) {}

Binding& Binding::operator=(Binding&& other) noexcept {
    if (this != &other) {
        // Must come before the moves, since it needs the old path, sequence and command to remove
        // the old binding.
        unbind();
        interp_ = other.interp_;
        path_ = std::move(other.path_);
        sequence_ = std::move(other.sequence_);
        command_ = std::move(other.command_);
        // Makes the source's later unbind() return at once, so it cannot remove the binding that
        // now belongs here.
        other.interp_ = nullptr;
    }
    return *this;
}

Binding::~Binding() {
    unbind();
}

void Binding::unbind() noexcept {
    if (!interp_ || !command_) return;
    try {
        // An empty script removes the binding. This comes before the command is deleted, so no
        // event can call a name that is gone.
        if (interp_->to_bool(interp_->call("winfo", "exists", path_)))
            interp_->call("bind", path_, sequence_, "");
    } catch (...) {
        // The window is going away with its bindings.
    }
    command_.reset();
}

After::~After() {
    cancel();
}

void After::arm(int ms, std::function<void()> callback) {
    cancel();
    callback_ = std::move(callback);
    if (!command_) {
        command_ = Command(
            *interp_,
            [this] {
                id_.clear();
                // Run a copy: the callback may re-arm this handle with another one.
                auto run = callback_;
                try {
                    run();
                } catch (const std::exception& error) {
                    // Bounded: a timer whose message changes every round still reports.
                    if (!reported_.first(error.what())) return;
                    throw;
                }
            },
            "after");
    }
    id_ = interp_->text("after", ms, command_.name());
}

void After::cancel() {
    if (id_.empty()) return;
    const std::string id = std::move(id_);
    // A moved-from string has an unspecified value, and an empty id is what marks that no timer is
    // pending.
    id_.clear();
    if (!Tcl_InterpDeleted(interp_->raw())) {
        try {
            interp_->call("after", "cancel", id);
        } catch (...) {
            // Cancelling a timer that already ran does nothing.
        }
    }
}

}  // namespace tk
