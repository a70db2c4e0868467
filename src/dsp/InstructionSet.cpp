#include "dsp/InstructionSet.h"

bool isInstructionSetAvailable (InstructionSet set) noexcept
{
    if (set == InstructionSet::sse2)
        return true;

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // Both builtins also check that the operating system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

InstructionSet fastestInstructionSet() noexcept
{
    return isInstructionSetAvailable (InstructionSet::avx2Fma) ? InstructionSet::avx2Fma : InstructionSet::sse2;
}
