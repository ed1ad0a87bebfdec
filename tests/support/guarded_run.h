// Runs test code that may crash, hang or allocate wildly (code fed with
// damaged files) in a forked child process, so that each of those faults
// fails the test with a description instead of taking the test program
// down or stalling it.
//
// The child gets a time limit (alarm), a bound on the size of any single
// allocation made while watching is on, and a note it keeps up to date
// with what it is doing; the parent reports that note with every fault.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// What happened to a guarded run: ok, or a description of the fault (the
// child's own complaint, a signal, the time limit, an oversized
// allocation) followed by the child's last note.
struct GuardResult {
  bool ok = false;
  std::string what;
};

// Runs body in a child process. body returns an empty string when every
// check held, otherwise what went wrong. Allocations larger than
// alloc_limit bytes made while guard_watch_allocations(true) is in effect
// fail the run (the check needs the allocation hooks of
// guarded_alloc_hooks.h in the test program; without them none is seen).
GuardResult run_guarded(const std::function<std::string()>& body, unsigned seconds,
                        size_t alloc_limit);

// Replaces the child's note (kept short; the tail is cut).
void guard_note(const std::string& note);

// Turns the allocation watch on or off in the child.
void guard_watch_allocations(bool on);

// Size of the largest allocation seen while watching since the last reset,
// and the reset.
size_t guard_largest_allocation();
void guard_reset_largest_allocation();

// Called by the allocation hooks for every allocation of `size` bytes.
void guard_saw_allocation(size_t size);
