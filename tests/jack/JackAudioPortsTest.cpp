// What --audio-ports takes: none, one JACK port (both outputs to it) or two; anything else is refused.
#include <gtest/gtest.h>

#include "platform/backend/jack/JackAudioDevice.h"

namespace {

// Each row pairs a text with the parser's expected return value and the options expected
// afterwards, and a single loop checks all three, going on to the next row after a mismatch.
struct PortsCase {
    const char* text;
    bool ok;
    // True in the refused rows, with no ports: "mixer:in_1," must not leave its well-formed first
    // name behind.
    bool systemPlayback;
    std::vector<std::string> ports;
};

TEST(JackAudioPorts, TheTextNamesNoneOneOrTwoPorts) {
    const PortsCase cases[] = {
        {"none", true, false, {}},
        {"mixer:in_1", true, false, {"mixer:in_1"}},
        {"mixer:in_1,mixer:in_2", true, false, {"mixer:in_1", "mixer:in_2"}},
        {"", false, true, {}},
        {"mixer", false, true, {}},
        {"mixer:in_1,", false, true, {}},
        {",mixer:in_1", false, true, {}},
        {":in_1", false, true, {}},
        {"a:1,b:2,c:3", false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each row, so ports taken from one text cannot reach the next comparison.
        engine::JackAudioOptions options;
        EXPECT_EQ(engine::ParseJackAudioPorts(c.text, options), c.ok);
        EXPECT_EQ(options.systemPlayback, c.systemPlayback);
        EXPECT_EQ(options.ports, c.ports);
    }
}

}  // namespace
