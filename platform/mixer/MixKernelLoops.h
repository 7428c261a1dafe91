// The mixer's inner loops, written once and compiled once for each instruction set the mixer can choose
// at run time (MixKernels.cpp includes this file several times, each inside a namespace of its own and
// with that set's target switched on). Deliberately without an include guard, and without includes of
// its own: the includer provides <cstddef>, <cstdint> and, for the vector forms, the intrinsics.
//
// PV_MIX_VECTOR is 0 for the plain form (loops any compiler builds), 4 for SSE2 and 8 for AVX2 (floats a
// vector holds).

// NOLINTBEGIN: the loops index raw buffers by design.

// Stereo source at constant gains: the interleaved samples are treated as a flat array and processed
// four at a time against the gain pattern L R L R, which maps onto one vector multiply-add.
static void StereoConstant(float* __restrict out, const float* __restrict source, int frames, float gl,
                           float gr) {
    const float pattern[4] = {gl, gr, gl, gr};
    const int samples = frames * 2;
    int i = 0;
    for (; i + 16 <= samples; i += 16) {
        for (int k = 0; k < 16; ++k) out[i + k] += pattern[k & 3] * source[i + k];
    }
    for (; i + 4 <= samples; i += 4) {
        for (int k = 0; k < 4; ++k) out[i + k] += pattern[k] * source[i + k];
    }
    for (; i < samples; i += 2) {
        out[i] += gl * source[i];
        out[i + 1] += gr * source[i + 1];
    }
}

// Mono source at constant gains: each source sample feeds both output channels.
static void MonoConstant(float* __restrict out, const float* __restrict source, int frames, float gl,
                         float gr) {
    int f = 0;
    for (; f + 4 <= frames; f += 4) {
        for (int k = 0; k < 4; ++k) {
            out[2 * (f + k)] += gl * source[f + k];
            out[2 * (f + k) + 1] += gr * source[f + k];
        }
    }
    for (; f < frames; ++f) {
        out[2 * f] += gl * source[f];
        out[2 * f + 1] += gr * source[f];
    }
}

static void StereoRamp(float* __restrict out, const float* __restrict source, int frames, float gl, float gr,
                       float dl, float dr) {
    for (int f = 0; f < frames; ++f) {
        const float step = static_cast<float>(f + 1);
        out[2 * f] += (gl + dl * step) * source[2 * f];
        out[2 * f + 1] += (gr + dr * step) * source[2 * f + 1];
    }
}

static void MonoRamp(float* __restrict out, const float* __restrict source, int frames, float gl, float gr,
                     float dl, float dr) {
    for (int f = 0; f < frames; ++f) {
        const float step = static_cast<float>(f + 1);
        out[2 * f] += (gl + dl * step) * source[f];
        out[2 * f + 1] += (gr + dr * step) * source[f];
    }
}

static void Constant(float* out, const float* source, int channels, int frames, float gl, float gr) {
    if (channels == 2)
        StereoConstant(out, source, frames, gl, gr);
    else
        MonoConstant(out, source, frames, gl, gr);
}

static void Ramp(float* out, const float* source, int channels, int frames, float gl, float gr, float dl,
                 float dr) {
    if (channels == 2)
        StereoRamp(out, source, frames, gl, gr, dl, dr);
    else
        MonoRamp(out, source, frames, gl, gr, dl, dr);
}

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

static int InterpolateStereoPairs(float* __restrict out, const float* __restrict source, int frames,
                                  uint64_t position, uint64_t step, float gl, float gr, float dl, float dr) {
    const int pairs = frames / 2;
    __m128i fractions = PairFractions(position, step);
    const __m128i fractionStep = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(2 * step)));
    __m128 gains = _mm_set_ps(gr + 2 * dr, gl + 2 * dl, gr + dr, gl + dl);
    const __m128 gainStep = _mm_set_ps(2 * dr, 2 * dl, 2 * dr, 2 * dl);
    for (int p = 0; p < pairs; ++p) {
        const auto i0 = static_cast<std::size_t>(position >> 32);
        const auto i1 = static_cast<std::size_t>((position + step) >> 32);
        const __m128 v0 = _mm_loadu_ps(source + 2 * i0);  // frame i0 and the next: L R L R
        const __m128 v1 = _mm_loadu_ps(source + 2 * i1);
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

static int InterpolateMonoPairs(float* __restrict out, const float* __restrict source, int frames,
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
        const __m128 v =
            _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(source + i0)),
                         reinterpret_cast<const __m64*>(source + i1));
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

static void Interpolated(float* __restrict out, const float* __restrict source, int channels, int frames,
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
            const float* a = source + 2 * index;
            out[2 * f] += gl * (a[0] + (a[2] - a[0]) * t);
            out[2 * f + 1] += gr * (a[1] + (a[3] - a[1]) * t);
        } else {
            const float a = source[index];
            const float s = a + (source[index + 1] - a) * t;
            out[2 * f] += gl * s;
            out[2 * f + 1] += gr * s;
        }
        position += step;
    }
}

// Several voices of one channel count at constant gains in one pass: each output sample is loaded and
// stored once for the whole group rather than once a voice.
static void Group(float* __restrict out, int channels, int frames, int count, const float* const* sources,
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
            for (int k = 0; k < count; ++k)
                sum = _mm256_add_ps(sum, _mm256_mul_ps(gains[k], _mm256_loadu_ps(sources[k] + 2 * f)));
            _mm256_storeu_ps(o, sum);
        }
    } else {
        for (; f + 4 <= frames; f += 4) {
            float* o = out + 2 * f;
            __m256 sum = _mm256_loadu_ps(o);
            for (int k = 0; k < count; ++k) {
                const __m128 m = _mm_loadu_ps(sources[k] + f);  // s0 s1 s2 s3
                const __m256 both = _mm256_set_m128(_mm_unpackhi_ps(m, m), _mm_unpacklo_ps(m, m));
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
                sum = _mm_add_ps(sum, _mm_mul_ps(gains[k], _mm_loadu_ps(sources[k] + 2 * f)));
            _mm_storeu_ps(o, sum);
        }
    } else {
        for (; f + 2 <= frames; f += 2) {
            float* o = out + 2 * f;
            __m128 sum = _mm_loadu_ps(o);
            for (int k = 0; k < count; ++k) {
                const __m128 m = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(sources[k] + f)));
                sum = _mm_add_ps(sum, _mm_mul_ps(gains[k], _mm_unpacklo_ps(m, m)));
            }
            _mm_storeu_ps(o, sum);
        }
    }
#endif
    for (; f < frames; ++f) {
        float l = out[2 * f], r = out[2 * f + 1];
        for (int k = 0; k < count; ++k) {
            const float* s = sources[k];
            l += gainsLeft[k] * (channels == 2 ? s[2 * f] : s[f]);
            r += gainsRight[k] * (channels == 2 ? s[2 * f + 1] : s[f]);
        }
        out[2 * f] = l;
        out[2 * f + 1] = r;
    }
}

static constexpr MixKernelTable Table = {&Constant, &Ramp, &Interpolated, &Group};

// NOLINTEND
