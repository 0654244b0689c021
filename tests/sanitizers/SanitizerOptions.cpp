// SPDX-License-Identifier: GPL-2.0-or-later
// The sanitizers' settings for every program of a sanitized build: the
// sanitizer runtimes ask for them at start-up, before anything else runs, so
// they hold for the test binary, for the player a test starts (also as
// another user, who may not be able to read the source tree) and for a
// player started by hand alike. ASAN_OPTIONS, LSAN_OPTIONS and
// UBSAN_OPTIONS are read after them and win.
//
// - Any report ends the process at once with status 86, which no test
//   expects of the player: a fault in a player that a test drives fails the
//   test even where the test only checks how the player ended.
// - Leaks are looked for at exit. Allocation stacks are unwound in full:
//   the libraries underneath keep no frame pointers, and the suppressions
//   below name their functions.

#define CORVELLE_SANITIZER_HOOK extern "C" __attribute__((used, visibility("default"))) const char*

CORVELLE_SANITIZER_HOOK __asan_default_options() {
  return "detect_leaks=1:halt_on_error=1:exitcode=86:fast_unwind_on_malloc=0:"
         "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

CORVELLE_SANITIZER_HOOK __lsan_default_options() {
  return "print_suppressions=0:exitcode=86";
}

// Leaks of the libraries underneath the player. Each entry names a function
// of the library where the memory is allocated or the entry point that leads
// there, never a function of ours: a leak whose stack passes only through
// our code and a library's ordinary calls still shows.
CORVELLE_SANITIZER_HOOK __lsan_default_suppressions() {
  return
      // fontconfig: its configuration, loaded once by FcInit and kept for the
      // life of the process, loses a few parser elements while it reads the
      // XML files.
      "leak:FcInitLoadConfigAndFonts\n"
      // libdbus, under SDL_Init: the session bus connection SDL opens for its
      // desktop services keeps its read buffer past SDL_Quit.
      "leak:_dbus_read\n";
}

CORVELLE_SANITIZER_HOOK __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1:exitcode=86";
}
