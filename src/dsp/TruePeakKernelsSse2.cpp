// The baseline true-peak loops: SSE2, which every x86-64 CPU has.

#include "dsp/TruePeakKernelBody.h"

const TruePeakKernels& truePeakKernelsSse2() noexcept { return kernelTable; }
