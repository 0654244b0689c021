// The sanitizers' settings for every program of a sanitized build: the
// sanitizer runtimes ask for them at start-up, before anything else runs, so
// they hold for the test binary, for the player a test starts and for a
// player started by hand alike. ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS
// are read after them and win.
//
// - Any report ends the process at once with status 86, which no test
//   expects of the player: a fault in a player that a test drives fails the
//   test even where the test only checks how the player ended.
// - Leaks are looked for at exit. Allocation stacks are unwound in full:
//   the libraries underneath keep no frame pointers, and the suppressions
//   (CORVELLE_LSAN_SUPPRESSIONS, tests/sanitizers/lsan.supp) name their
//   functions, never ours.

#ifndef CORVELLE_LSAN_SUPPRESSIONS
#error "CORVELLE_LSAN_SUPPRESSIONS names the leak suppressions file"
#endif

#define CORVELLE_SANITIZER_HOOK extern "C" __attribute__((used, visibility("default"))) const char*

CORVELLE_SANITIZER_HOOK __asan_default_options() {
  return "detect_leaks=1:halt_on_error=1:exitcode=86:fast_unwind_on_malloc=0:"
         "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

CORVELLE_SANITIZER_HOOK __lsan_default_options() {
  return "suppressions=" CORVELLE_LSAN_SUPPRESSIONS ":print_suppressions=0:exitcode=86";
}

CORVELLE_SANITIZER_HOOK __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1:exitcode=86";
}
