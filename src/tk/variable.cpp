/*
 * Ties a C++ callback to a Tcl variable through Tcl's variable traces. on_write() hands Tcl a heap
 * record as client data, on_trace() runs the callback held in it, and clear_trace() detaches the
 * record and leaves its deletion to Tcl's preserve count. Attaching and detaching must use the
 * same name, flags, function and record, since Tcl finds a trace by them.
 */
#include "tk/variable.hpp"

#include <exception>

namespace tk {

struct Variable::Trace {
    Interp* interp;
    std::string name;
    std::function<void()> callback;
    bool active = true;
};

namespace {

constexpr int TRACE_FLAGS = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

char* on_trace(ClientData data, Tcl_Interp* interp, const char*, const char*, int flags);

void arm(Variable::Trace* trace) {
    Tcl_TraceVar2(trace->interp->raw(), trace->name.c_str(), nullptr, TRACE_FLAGS, on_trace, trace);
}

void free_trace(char* data) {
    delete reinterpret_cast<Variable::Trace*>(data);
}

// Reads: nothing. Changes: whatever the callback changes. Reports: an exception of
// the callback through the background-error report; the write itself succeeds.
char* on_trace(ClientData data, Tcl_Interp* interp, const char*, const char*, int flags) {
    auto* trace = static_cast<Variable::Trace*>(data);
    if (flags & TCL_TRACE_UNSETS) {
        // Tcl drops a variable's traces when it is unset, so the record is attached again and a
        // later write still reaches the callback. An interpreter being deleted gets no new trace.
        if ((flags & TCL_TRACE_DESTROYED) && !(flags & TCL_INTERP_DESTROYED) && trace->active)
            arm(trace);
        return nullptr;
    }
    if (!trace->active) return nullptr;
    // The callback may replace or clear its own trace; this hold keeps the running function alive
    // until Tcl_Release.
    Tcl_Preserve(trace);
    // Commands run by the callback overwrite the interpreter's result, so the state is put back
    // afterwards for the script that made the write.
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    try {
        trace->callback();
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, to_obj(error.what()));
        Tcl_BackgroundException(interp, TCL_ERROR);
    } catch (...) {
        Tcl_SetObjResult(interp, to_obj("unknown C++ exception"));
        Tcl_BackgroundException(interp, TCL_ERROR);
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_Release(trace);
    return nullptr;
}

}  // namespace

Variable::Variable(Interp& interp, const std::string& name, Obj initial)
    : interp_(interp), name_(std::string(Interp::NS) + "::" + name) {
    set(std::move(initial));
}

Variable::~Variable() {
    clear_trace();
}

Obj Variable::get() const {
    Tcl_Obj* value =
        Tcl_GetVar2Ex(interp_.raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (!value) throw Error(Tcl_GetStringResult(interp_.raw()));
    return Obj(value);
}

void Variable::set(Obj value) {
    if (!Tcl_SetVar2Ex(interp_.raw(), name_.c_str(), nullptr, to_obj(value),
                       TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
        throw Error(Tcl_GetStringResult(interp_.raw()));
}

void Variable::on_write(std::function<void()> callback) {
    clear_trace();
    trace_ = new Trace{&interp_, name_, std::move(callback)};
    arm(trace_);
}

void Variable::clear_trace() {
    Trace* trace = trace_;
    trace_ = nullptr;
    if (!trace) return;
    trace->active = false;
    if (!Tcl_InterpDeleted(interp_.raw()))
        Tcl_UntraceVar2(interp_.raw(), name_.c_str(), nullptr, TRACE_FLAGS, on_trace, trace);
    // Deletes at once, or after the last Tcl_Release when called from inside the callback.
    Tcl_EventuallyFree(trace, free_trace);
}

}  // namespace tk
