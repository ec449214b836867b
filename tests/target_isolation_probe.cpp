// AVX2 code outside every Highway target namespace, as a stray target
// attribute or a header compiled under the wrong flags would leave it: the
// target isolation check must name this function.  Linked into nothing.

#include <immintrin.h>

[[gnu::target("avx2")]] __m256i quorvane_isolation_probe(__m256i a, __m256i b) {
  return _mm256_add_epi32(a, b);
}
