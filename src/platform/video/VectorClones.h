#pragma once
// Hot loops marked ORVESSA_VECTOR_CLONES are built twice, for AVX2 and for the baseline, and the one
// the processor runs is chosen at load time (not under ThreadSanitizer: its runtime is not up yet
// when the choice is made). Their files are built fully optimised outside debug builds.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ORVESSA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVESSA_VECTOR_CLONES
#endif
