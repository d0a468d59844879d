// AddressSanitizer settings of the key/value, line-record and text fuzz targets. Their code
// makes a text block for every key, value and line, so the default 256 MB quarantine of freed
// blocks and the allocation stacks cost two thirds of their time; a 1 MB quarantine still
// catches a block used right after it was freed, which is where a parser goes wrong.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=1:malloc_context_size=1:max_malloc_fill_size=0";
}
