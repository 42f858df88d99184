/*
 * Runs Tcl commands for C++ code and turns Tcl errors into exceptions. Arguments pass through
 * to_obj into reference-counted Obj words, eval runs them as one command without parsing a script,
 * and the result comes back as an Obj that to_int, to_double and to_bool can convert. The
 * constructor starts Tcl, then Tk, then installs background_error_command, through which errors
 * escaping event callbacks reach report_background_error.
 */
#include "tk/interp.hpp"

#include <cstdio>
#include <iostream>

#include <tk.h>

namespace tk {

Obj::Obj(Tcl_Obj* obj) : obj_(obj) {
    if (obj_) Tcl_IncrRefCount(obj_);
}

Obj::~Obj() {
    if (obj_) Tcl_DecrRefCount(obj_);
}

std::string Obj::str() const {
    if (!obj_) return {};
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(obj_, &length);
    return std::string(bytes, static_cast<std::size_t>(length));
}

// The items array belongs to the list object, so the elements are wrapped in references of their
// own that outlive the list. The text "a {b c}" gives two elements; an empty Obj gives none.
std::vector<Obj> Obj::list(Tcl_Interp* interp) const {
    std::vector<Obj> out;
    if (!obj_) return out;
    int count = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(interp, obj_, &count, &items) != TCL_OK)
        throw Error(interp ? Tcl_GetStringResult(interp) : "not a list: " + str());
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.emplace_back(items[i]);
    return out;
}

// The new object has no reference yet; the Obj built in call takes the first one. The length is
// passed along, so the view needs no closing NUL.
Tcl_Obj* to_obj(std::string_view text) {
    return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}
Tcl_Obj* to_obj(const std::string& text) {
    return to_obj(std::string_view(text));
}
// Without this overload a string literal would pick to_obj(bool), since pointer to bool is a
// built-in conversion and beats the one to string_view.
Tcl_Obj* to_obj(const char* text) {
    return to_obj(std::string_view(text));
}
Tcl_Obj* to_obj(int value) {
    return Tcl_NewIntObj(value);
}
Tcl_Obj* to_obj(long value) {
    return Tcl_NewWideIntObj(value);
}
Tcl_Obj* to_obj(long long value) {
    return Tcl_NewWideIntObj(value);
}
// Wide, because 4000000000 fits unsigned but not int.
Tcl_Obj* to_obj(unsigned value) {
    return Tcl_NewWideIntObj(value);
}
Tcl_Obj* to_obj(std::size_t value) {
    return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value));
}
Tcl_Obj* to_obj(double value) {
    return Tcl_NewDoubleObj(value);
}
Tcl_Obj* to_obj(bool value) {
    return Tcl_NewBooleanObj(value ? 1 : 0);
}
// Hands over the same Tcl object, not a copy. An empty Obj becomes an empty value, so call never
// passes eval a null word.
Tcl_Obj* to_obj(const Obj& value) {
    return value.get() ? value.get() : Tcl_NewObj();
}
Tcl_Obj* to_obj(const std::vector<std::string>& list) {
    Tcl_Obj* out = Tcl_NewListObj(0, nullptr);
    for (const auto& item : list) Tcl_ListObjAppendElement(nullptr, out, to_obj(item));
    return out;
}

namespace {

// Usage: ::qv::bgerror message options. Results: none. Side effects: the report
// of an error that escaped a callback, instead of Tk's modal dialog.
int background_error_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* self = static_cast<Interp*>(data);
    std::string message = objc > 1 ? Tcl_GetString(objv[1]) : "";
    std::string details;
    if (objc > 2) {
        Tcl_Obj* info = nullptr;
        Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
        // The lookup takes no ownership of the key, so this reference keeps it alive and the
        // decrement below frees it.
        Tcl_IncrRefCount(key);
        if (Tcl_DictObjGet(interp, objv[2], key, &info) == TCL_OK && info)
            details = Tcl_GetString(info);
        Tcl_DecrRefCount(key);
    }
    self->report_background_error(message, details);
    // Clears what the sink's own Tcl calls or a failed dictionary lookup left as the result.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Does nothing: its firing is enough to make Tcl_DoOneEvent return in run_until.
void wake_up(ClientData) {}

}  // namespace

Interp::Interp(const std::string& argv0, const std::vector<std::string>& args) {
    Tcl_FindExecutable(argv0.c_str());
    interp_ = Tcl_CreateInterp();
    // Keeps the interpreter's memory valid past Tcl_DeleteInterp, until the matching Tcl_Release
    // in the destructor or the catch block.
    Tcl_Preserve(interp_);
    try {
        if (Tcl_Init(interp_) != TCL_OK) throw Error(Tcl_GetStringResult(interp_));
        Tcl_SetVar2Ex(interp_, "argv0", nullptr, to_obj(argv0), TCL_GLOBAL_ONLY);
        Tcl_SetVar2Ex(interp_, "argv", nullptr, to_obj(args), TCL_GLOBAL_ONLY);
        Tcl_SetVar2Ex(interp_, "argc", nullptr, to_obj(args.size()), TCL_GLOBAL_ONLY);
        if (Tk_Init(interp_) != TCL_OK) throw Error(Tcl_GetStringResult(interp_));
        // The namespace must exist before a command can be created in it.
        call("namespace", "eval", NS, "");
        const std::string handler = std::string(NS) + "::bgerror";
        bgerror_ =
            Tcl_CreateObjCommand(interp_, handler.c_str(), background_error_command, this, nullptr);
        call("interp", "bgerror", "", handler);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the interpreter is given up here.
        Tcl_DeleteInterp(interp_);
        Tcl_Release(interp_);
        throw;
    }
}

Interp::~Interp() {
    if (!Tcl_InterpDeleted(interp_)) {
        // Destroy the windows first so no event of a widget reaches a dead owner.
        if (Tk_MainWindow(interp_)) {
            Tcl_Obj* words[] = {Tcl_NewStringObj("destroy", -1), Tcl_NewStringObj(".", -1)};
            for (auto* w : words) Tcl_IncrRefCount(w);
            Tcl_EvalObjv(interp_, 2, words, TCL_EVAL_GLOBAL);
            for (auto* w : words) Tcl_DecrRefCount(w);
        }
        Tcl_DeleteInterp(interp_);
    }
    Tcl_Release(interp_);
}

Obj Interp::eval(const std::vector<Obj>& words) {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const auto& w : words) objv.push_back(w.get());
    // The command may delete the interpreter while it runs; this keeps its memory until the result
    // has been taken. The words vector likewise holds the arguments alive.
    Tcl_Preserve(interp_);
    const int code =
        Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    Obj result(Tcl_GetObjResult(interp_));
    Tcl_Release(interp_);
    if (code == TCL_ERROR) throw Error(result.str());
    return result;
}

// A failed conversion leaves its message in the interpreter, which becomes the Error: "42" gives
// 42, "4.5" throws. The Obj must not be empty.
int Interp::to_int(const Obj& obj) const {
    int value = 0;
    if (Tcl_GetIntFromObj(interp_, obj.get(), &value) != TCL_OK)
        throw Error(Tcl_GetStringResult(interp_));
    return value;
}

double Interp::to_double(const Obj& obj) const {
    double value = 0;
    if (Tcl_GetDoubleFromObj(interp_, obj.get(), &value) != TCL_OK)
        throw Error(Tcl_GetStringResult(interp_));
    return value;
}

bool Interp::to_bool(const Obj& obj) const {
    int value = 0;
    if (Tcl_GetBooleanFromObj(interp_, obj.get(), &value) != TCL_OK)
        throw Error(Tcl_GetStringResult(interp_));
    return value != 0;
}

void Interp::report_background_error(const std::string& message, const std::string& details) {
    if (sink_) {
        sink_(message, details);
        return;
    }
    std::cerr << "Error: " << (details.empty() ? message : details) << std::endl;
}

// Tcl queues the report and calls the background handler later, from the event loop.
void Interp::report_current_error() {
    Tcl_BackgroundException(interp_, TCL_ERROR);
}

void Interp::main_loop() {
    Tk_MainLoop();
}

// The condition is tested before the clock, so a zero timeout still gives true when it already
// holds. A handler that runs long is not interrupted and can overrun the deadline.
bool Interp::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A short timer makes the blocking wait return in time for the deadline.
        Tcl_TimerToken wake = Tcl_CreateTimerHandler(5, wake_up, nullptr);
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        Tcl_DeleteTimerHandler(wake);
    }
    return true;
}

// Events queued by the handlers count too; the loop ends once nothing is ready.
void Interp::drain() {
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
    }
}

// One counter serves all prefixes: "photo" then "picture" on a new interpreter give ::qv::photo1
// and ::qv::picture2.
std::string Interp::unique_name(std::string_view prefix) {
    return std::string(NS) + "::" + std::string(prefix) + std::to_string(++counter_);
}

}  // namespace tk
