/*
 * Replaces the program's global operator new and delete so that one chosen allocation can fail.
 * Every form of new here passes through allocate(), which counts calls and steps a countdown set
 * by arm() and stopped by disarm(). The counters are atomic because any thread may allocate.
 */
#include "failing_new.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_new {
namespace {

std::atomic<long> left{-1};  // allocations before the one that fails; below 0: none armed
std::atomic<long> made{0};
std::atomic<bool> failed{false};

void* allocate(std::size_t size) {
    made.fetch_add(1, std::memory_order_relaxed);
    // After arm(2) the countdown reads 2, 1, 0 and the third call throws, leaving -1, so later
    // calls succeed again. fetch_sub lets just one thread see the 0.
    if (left.load(std::memory_order_relaxed) >= 0 && left.fetch_sub(1) == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocate(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void arm(long n) {
    failed = false;
    made = 0;
    // Set last, so that the resets above can't wipe out a failure it causes.
    left = n;
}

Outcome disarm() {
    left = -1;
    return {made.load(), failed.load()};
}

}  // namespace failing_new

// The replaceable forms that allocate without extra alignment, and their releases.
void* operator new(std::size_t size) {
    return failing_new::allocate(size);
}
void* operator new[](std::size_t size) {
    return failing_new::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t& t) noexcept {
    return failing_new::allocate(size, t);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return failing_new::allocate(size, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
