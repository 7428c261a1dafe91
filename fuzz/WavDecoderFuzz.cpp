// libFuzzer entry for the WAV decoder: any bytes at all must end in a clip or an error, never in a crash,
// a read outside the input or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/mixer/WavDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    // The output rate is taken from the input too, so that the resampler sees every ratio.
    static constexpr int Rates[] = {48000, 44100, 22050, 96000};
    const int rate = Rates[size ? data[size - 1] % 4 : 0];
    const auto result = engine::DecodeWav(bytes, rate, "fuzz");
    if ((result.clip == nullptr) == result.error.empty()) std::abort();
    if (result.clip && (result.clip->Frames() <= 0 || result.clip->SampleRate() != rate)) std::abort();
    return 0;
}
