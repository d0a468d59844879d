// A shared library for the library-binding tests: one exported function with a known answer.
extern "C" int kestrel_testlib_answer() { return 42; }
