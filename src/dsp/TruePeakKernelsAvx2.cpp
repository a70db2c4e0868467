// The AVX2 true-peak loops. This file alone is built with -mavx2 -mfma (contraction off, so the
// results equal the SSE2 build's); its callers use it only on CPUs that have both.

#include "dsp/TruePeakKernelBody.h"

const TruePeakKernels& truePeakKernelsAvx2Fma() noexcept { return kernelTable; }
