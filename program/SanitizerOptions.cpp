// The AddressSanitizer's settings built into every program that opens the
// embedded database engine: the program itself and the test programs.
//
// The sanitizer's record of the thread-local blocks of libraries loaded at
// run time (the database engine's) still lists a block that is gone when
// the leak check runs at exit, and the check dies reading it before it
// reports anything. Without that record the check still scans every
// thread's stack and static thread-local data, and the blocks themselves
// are heap memory reachable from their thread.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif
