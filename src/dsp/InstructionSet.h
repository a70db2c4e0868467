#pragma once

/** The instruction sets the DSP's inner loops are built for; each owner of such loops picks one at
    preparation. */
enum class InstructionSet
{
    sse2, // every x86-64 CPU
    avx2Fma
};

/** True when this CPU (and its operating system) can run the given instruction set. */
bool isInstructionSetAvailable (InstructionSet set) noexcept;

/** The fastest instruction set this CPU runs. */
InstructionSet fastestInstructionSet() noexcept;
