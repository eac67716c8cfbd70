#pragma once

// The wider instructions the text scans take where the processor has them,
// each asked of the processor once. TEXT_X86 marks a build that can carry
// such paths (compiled for their target, chosen at run time).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TEXT_X86 1

namespace text {

// Sixteen UTF-16 characters at a time.
inline bool hasAvx2() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return yes;
}

// Thirty-two at a time, with the kept ones packed together in one step.
inline bool hasAvx512Compress() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw")) &&
                            __builtin_cpu_supports("avx512vbmi2");
    return yes;
}

} // namespace text
#endif
