// The mixer's inner loops, written once and compiled once for each instruction set the mixer can choose
// at run time (MixKernels.cpp includes this file several times, each inside a namespace of its own and
// with that set's target switched on). Deliberately without an include guard, and without includes of
// its own: the includer provides <cstddef>, <cstdint>, <cstring> and, for the vector forms, the intrinsics.
//
// PV_MIX_VECTOR is 0 for the plain form (loops any compiler builds), 4 for SSE2 and 8 for AVX2 (floats a
// vector holds). The sources are 16-bit PCM: every form converts a code to float exactly and multiplies it
// by the gain, so all of them add the same products in the same order.

// NOLINTBEGIN: the loops index raw buffers by design.

// Ramped gains, rare (a volume change or a fade), left to the compiler in every form.
static void StereoRamp(float* __restrict out, const int16_t* __restrict source, int frames, float gl,
                       float gr, float dl, float dr) {
    for (int f = 0; f < frames; ++f) {
        const float step = static_cast<float>(f + 1);
        out[2 * f] += (gl + dl * step) * static_cast<float>(source[2 * f]);
        out[2 * f + 1] += (gr + dr * step) * static_cast<float>(source[2 * f + 1]);
    }
}

static void MonoRamp(float* __restrict out, const int16_t* __restrict source, int frames, float gl, float gr,
                     float dl, float dr) {
    for (int f = 0; f < frames; ++f) {
        const float step = static_cast<float>(f + 1);
        const float s = static_cast<float>(source[f]);
        out[2 * f] += (gl + dl * step) * s;
        out[2 * f + 1] += (gr + dr * step) * s;
    }
}

static void Ramp(float* out, const int16_t* source, int channels, int frames, float gl, float gr, float dl,
                 float dr) {
    if (channels == 2)
        StereoRamp(out, source, frames, gl, gr, dl, dr);
    else
        MonoRamp(out, source, frames, gl, gr, dl, dr);
}

#if PV_MIX_VECTOR >= 4
// Two adjacent 16-bit codes (a stereo frame, or a mono frame and the next), as one 32-bit lane.
static inline __m128i LoadPair(const int16_t* p) {
    int32_t both;
    std::memcpy(&both, p, sizeof both);
    return _mm_cvtsi32_si128(both);
}

// The four codes in the low half of `codes`, sign-extended and converted: exact.
static inline __m128 LowFourToFloat(__m128i codes) {
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(codes, codes), 16));
}

// Four codes from memory as four floats.
static inline __m128 LoadFour(const int16_t* p) {
    return LowFourToFloat(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
#endif

#if PV_MIX_VECTOR >= 4
// The resampling loops, two output frames at a time in one vector (L R L R). A source frame and the one
// after it are read with one load; the fractions of the two positions run as 32-bit integers, which wrap
// exactly as the fixed-point positions' fractions do, and their top 24 bits become the blend factors.
// The gains run as a vector too, so a ramp costs one more add. Each returns the frames it mixed (an even
// number); the caller mixes the rest.

// Frame pairs' fractions [f0 f0 f1 f1] and the blend factors they give.
static inline __m128i PairFractions(uint64_t position, uint64_t step) {
    const auto f0 = static_cast<int32_t>(static_cast<uint32_t>(position));
    const auto f1 = static_cast<int32_t>(static_cast<uint32_t>(position + step));
    return _mm_set_epi32(f1, f1, f0, f0);
}
static inline __m128 BlendFactors(__m128i fractions) {
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 8)), _mm_set1_ps(1.0f / 16777216.0f));
}

static int InterpolateStereoPairs(float* __restrict out, const int16_t* __restrict source, int frames,
                                  uint64_t position, uint64_t step, float gl, float gr, float dl, float dr) {
    const int pairs = frames / 2;
    __m128i fractions = PairFractions(position, step);
    const __m128i fractionStep = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(2 * step)));
    __m128 gains = _mm_set_ps(gr + 2 * dr, gl + 2 * dl, gr + dr, gl + dl);
    const __m128 gainStep = _mm_set_ps(2 * dr, 2 * dl, 2 * dr, 2 * dl);
    for (int p = 0; p < pairs; ++p) {
        const auto i0 = static_cast<std::size_t>(position >> 32);
        const auto i1 = static_cast<std::size_t>((position + step) >> 32);
        const __m128 v0 = LoadFour(source + 2 * i0);  // frame i0 and the next: L R L R
        const __m128 v1 = LoadFour(source + 2 * i1);
        const __m128 a = _mm_movelh_ps(v0, v1);  // the frames at the positions
        const __m128 b = _mm_movehl_ps(v1, v0);  // the frames after them
        const __m128 mixed = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), BlendFactors(fractions)));
        float* o = out + 4 * p;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(mixed, gains)));
        fractions = _mm_add_epi32(fractions, fractionStep);
        gains = _mm_add_ps(gains, gainStep);
        position += 2 * step;
    }
    return 2 * pairs;
}

static int InterpolateMonoPairs(float* __restrict out, const int16_t* __restrict source, int frames,
                                uint64_t position, uint64_t step, float gl, float gr, float dl, float dr) {
    const int pairs = frames / 2;
    __m128i fractions = PairFractions(position, step);
    const __m128i fractionStep = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(2 * step)));
    __m128 gains = _mm_set_ps(gr + 2 * dr, gl + 2 * dl, gr + dr, gl + dl);
    const __m128 gainStep = _mm_set_ps(2 * dr, 2 * dl, 2 * dr, 2 * dl);
    for (int p = 0; p < pairs; ++p) {
        const auto i0 = static_cast<std::size_t>(position >> 32);
        const auto i1 = static_cast<std::size_t>((position + step) >> 32);
        // [s(i0) s(i0+1) s(i1) s(i1+1)]
        const __m128 v = LowFourToFloat(_mm_unpacklo_epi32(LoadPair(source + i0), LoadPair(source + i1)));
        const __m128 a = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 b = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 mixed = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), BlendFactors(fractions)));
        float* o = out + 4 * p;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(mixed, gains)));
        fractions = _mm_add_epi32(fractions, fractionStep);
        gains = _mm_add_ps(gains, gainStep);
        position += 2 * step;
    }
    return 2 * pairs;
}
#endif

static void Interpolated(float* __restrict out, const int16_t* __restrict source, int channels, int frames,
                         uint64_t position, uint64_t step, float gainLeft, float gainRight, float deltaLeft,
                         float deltaRight) {
    int f = 0;
#if PV_MIX_VECTOR >= 4
    f = channels == 2 ? InterpolateStereoPairs(out, source, frames, position, step, gainLeft, gainRight,
                                               deltaLeft, deltaRight)
                      : InterpolateMonoPairs(out, source, frames, position, step, gainLeft, gainRight,
                                             deltaLeft, deltaRight);
    position += static_cast<uint64_t>(f) * step;
#endif
    for (; f < frames; ++f) {
        const auto index = static_cast<std::size_t>(position >> 32);
        const float t = static_cast<float>(position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        const float gl = gainLeft + deltaLeft * static_cast<float>(f + 1);
        const float gr = gainRight + deltaRight * static_cast<float>(f + 1);
        if (channels == 2) {
            const int16_t* p = source + 2 * index;
            const float l0 = p[0], r0 = p[1], l1 = p[2], r1 = p[3];
            out[2 * f] += gl * (l0 + (l1 - l0) * t);
            out[2 * f + 1] += gr * (r0 + (r1 - r0) * t);
        } else {
            const float a = source[index];
            const float s = a + (static_cast<float>(source[index + 1]) - a) * t;
            out[2 * f] += gl * s;
            out[2 * f + 1] += gr * s;
        }
        position += step;
    }
}

// Several voices of one channel count at constant gains in one pass: each output sample is loaded and
// stored once for the whole group rather than once a voice.
static void Group(float* __restrict out, int channels, int frames, int count, const int16_t* const* sources,
                  const float* gainsLeft, const float* gainsRight) {
    int f = 0;
#if PV_MIX_VECTOR == 8
    // Four stereo frames a vector.
    __m256 gains[MixGroupMax];
    for (int k = 0; k < count; ++k)
        gains[k] = _mm256_setr_ps(gainsLeft[k], gainsRight[k], gainsLeft[k], gainsRight[k], gainsLeft[k],
                                  gainsRight[k], gainsLeft[k], gainsRight[k]);
    if (channels == 2) {
        for (; f + 4 <= frames; f += 4) {
            float* o = out + 2 * f;
            __m256 sum = _mm256_loadu_ps(o);
            for (int k = 0; k < count; ++k) {
                const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[k] + 2 * f));
                const __m256 s = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(codes));
                sum = _mm256_add_ps(sum, _mm256_mul_ps(gains[k], s));
            }
            _mm256_storeu_ps(o, sum);
        }
    } else {
        for (; f + 4 <= frames; f += 4) {
            float* o = out + 2 * f;
            __m256 sum = _mm256_loadu_ps(o);
            for (int k = 0; k < count; ++k) {
                const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sources[k] + f));
                // s0 s0 s1 s1 s2 s2 s3 s3
                const __m256 both = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_unpacklo_epi16(m, m)));
                sum = _mm256_add_ps(sum, _mm256_mul_ps(gains[k], both));
            }
            _mm256_storeu_ps(o, sum);
        }
    }
#elif PV_MIX_VECTOR == 4
    // Two stereo frames a vector.
    __m128 gains[MixGroupMax];
    for (int k = 0; k < count; ++k)
        gains[k] = _mm_setr_ps(gainsLeft[k], gainsRight[k], gainsLeft[k], gainsRight[k]);
    if (channels == 2) {
        for (; f + 2 <= frames; f += 2) {
            float* o = out + 2 * f;
            __m128 sum = _mm_loadu_ps(o);
            for (int k = 0; k < count; ++k)
                sum = _mm_add_ps(sum, _mm_mul_ps(gains[k], LoadFour(sources[k] + 2 * f)));
            _mm_storeu_ps(o, sum);
        }
    } else {
        for (; f + 2 <= frames; f += 2) {
            float* o = out + 2 * f;
            __m128 sum = _mm_loadu_ps(o);
            for (int k = 0; k < count; ++k) {
                const __m128i m = LoadPair(sources[k] + f);  // s0 s1
                sum = _mm_add_ps(sum, _mm_mul_ps(gains[k], LowFourToFloat(_mm_unpacklo_epi16(m, m))));
            }
            _mm_storeu_ps(o, sum);
        }
    }
#endif
    for (; f < frames; ++f) {
        float l = out[2 * f], r = out[2 * f + 1];
        for (int k = 0; k < count; ++k) {
            const int16_t* s = sources[k];
            l += gainsLeft[k] * static_cast<float>(channels == 2 ? s[2 * f] : s[f]);
            r += gainsRight[k] * static_cast<float>(channels == 2 ? s[2 * f + 1] : s[f]);
        }
        out[2 * f] = l;
        out[2 * f + 1] = r;
    }
}

// One voice at constant gains is a group of one: the same products, added the same way.
static void Constant(float* out, const int16_t* source, int channels, int frames, float gl, float gr) {
    Group(out, channels, frames, 1, &source, &gl, &gr);
}

static constexpr MixKernelTable Table = {&Constant, &Ramp, &Interpolated, &Group};

// NOLINTEND
