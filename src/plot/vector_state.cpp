#include "plot/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include <cstdint>

namespace {

// libgcc's check also asks the operating system whether it keeps the AVX registers; its table is
// filled first, whatever the order of static initialisation.
const bool HasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

// XGETBV with ECX = 1 reports which register states are in use (bit 2: the AVX upper halves).
bool CanReadStateInUse() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return HasAvx && __get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 2));
}

}  // namespace

void ClearUpperVectorState() {
    if (HasAvx) asm volatile("vzeroupper");
}

bool UpperVectorStateInUse() {
    static const bool readable = CanReadStateInUse();
    if (!readable) return false;
    uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & (1u << 2)) != 0;
}

#else

void ClearUpperVectorState() {}
bool UpperVectorStateInUse() { return false; }

#endif
