// What a user reads for a failure: running out of memory says what could not be done.

#include <cerrno>
#include <new>
#include <system_error>

#include <gtest/gtest.h>

#include "analysis_core/errors.hpp"

namespace {

using analysis_core::failure_text;

TEST(FailureText, MemoryAndThreadShortagesSayWhatRanOut) {
    // The error code, not the exception type, decides the wording: EAGAIN, which a std::thread
    // that cannot start reports, and ENOMEM both read as a shortage, while EACCES, also a
    // system_error, keeps its own what().
    const std::system_error no_thread(EAGAIN, std::generic_category());
    const std::system_error no_memory(ENOMEM, std::system_category());
    const std::system_error denied(EACCES, std::generic_category());
    const analysis_core::ValueError value("Scale: enter 0.25–2.");
    const std::pair<const std::exception*, std::string> cases[] = {
        {nullptr, "Not enough memory to draw the chart."},  // std::bad_alloc, below
        {&no_thread,
         "Not enough memory to draw the chart (" + std::string(no_thread.what()) + ")."},
        {&no_memory,
         "Not enough memory to draw the chart (" + std::string(no_memory.what()) + ")."},
        {&denied, denied.what()},
        {&value, "Scale: enter 0.25–2."},
    };
    const std::bad_alloc bad_alloc;
    // Both arms of the conditional are lvalues, so it yields a std::exception reference to the
    // original object; nothing is sliced and the dynamic type still reaches failure_text.
    for (const auto& [error, text] : cases)
        EXPECT_EQ(failure_text(error ? *error : bad_alloc, "draw the chart"), text);
}

}  // namespace
