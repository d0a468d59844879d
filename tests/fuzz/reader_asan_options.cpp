// AddressSanitizer settings of the picture, archive and sound reader targets. Their inputs
// make the readers allocate blocks of every size up to tens of megabytes; the sanitizer's
// allocator keeps what they free in per-size regions and, unless told to, never hands those
// back to the system, so the fuzzer's memory grows until libFuzzer stops it as out of memory
// (2 GB after about a million PNG inputs) although next to nothing is still allocated.
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=500"; }
