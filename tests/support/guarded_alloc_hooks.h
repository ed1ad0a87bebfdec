// Allocation hooks for run_guarded's allocation watch. Include this from
// exactly one source file of a test program: it reports every allocation's
// size to guard_saw_allocation. Under the address sanitizer it installs
// the sanitizer's allocation hook; otherwise it replaces malloc, calloc and
// realloc with forwarders to the C library's own allocator.
#pragma once

#include <cstddef>

#include "tests/support/guarded_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define GUARD_USES_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GUARD_USES_SANITIZER_HOOKS 1
#endif
#endif

#ifdef GUARD_USES_SANITIZER_HOOKS
// Part of the sanitizer runtime's public interface.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void guard_malloc_hook(const volatile void*, size_t size) {
  guard_saw_allocation(size);
}
void guard_free_hook(const volatile void*) {}
[[maybe_unused]] const int guard_hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(guard_malloc_hook, guard_free_hook);
}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);

void* malloc(size_t size) {
  guard_saw_allocation(size);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  guard_saw_allocation(size != 0 && count > size_t(-1) / size ? size_t(-1) : count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  guard_saw_allocation(size);
  return __libc_realloc(p, size);
}
}

#endif
