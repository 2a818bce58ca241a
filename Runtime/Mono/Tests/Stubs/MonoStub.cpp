// A stand-in for the runtime library: every function name of the engine's list, each a function that
// only counts its calls. Built with some names renamed away to test the loader's failure paths.

extern "C"
{
    __attribute__((visibility("default"))) int velto_stub_call_count = 0;
}

#define MONO_FUNCTION(kind, returnType, name, parameters)                                                              \
    extern "C" __attribute__((visibility("default"))) void name()                                                      \
    {                                                                                                                  \
        ++velto_stub_call_count;                                                                                       \
    }
#include "Runtime/Mono/MonoFunctionList.h"
#undef MONO_FUNCTION
