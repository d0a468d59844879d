// Binds one function by library and function name, calls it and prints "result N" (or
// "null"), then ends the way a game ends, so that the libraries' release at the end shows.
//   services_bind LIBRARY FUNCTION
#include <cstdio>

#include "core/lifecycle_c.h"
#include "kestrel.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    kestrel::LinkRuntimeFloors();  // as the runtime's own main does
    kestrel::ValueString library(argv[1]);
    void* function = nullptr;
    kestrel::BindLibraryFunction(library, argv[2], function);
    if (function)
        std::printf("result %d\n", reinterpret_cast<int (*)()>(function)());
    else
        std::printf("null\n");
    std::fflush(stdout);
    kestrel::EndProgram();
}
