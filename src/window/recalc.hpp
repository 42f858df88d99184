#pragma once
// The recalculation as the pages see it: asking for one, the Explore condition,
// the result on show and the core it comes from.

#include <optional>
#include <string>

#include "analysis_core/core.hpp"

namespace window {

/// The result on show: the record of `calculate` with its five motion keys.
struct ShownResult {
    analysis_core::Result record;
    analysis_core::Motion motion;
};

/// All calls run on the Tk thread.
class Recalc {
  public:
    /// Keeps one recalculation pending, 90 ms after the last call.
    virtual void schedule() = 0;
    /// The condition args from the Explore inputs; ValueError of the first failing check.
    virtual analysis_core::ConditionArgs conditions() = 0;
    /// The result on show, or none.
    virtual const std::optional<ShownResult>& result() const = 0;
    virtual const analysis_core::Core& core() const = 0;
    /// Appends a line to the timing log; failures are ignored.
    virtual void log_timing(const std::string& message) = 0;

  protected:
    ~Recalc() = default;
};

}  // namespace window
