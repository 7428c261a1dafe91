// The test's own JACK clients around the app: a MIDI instrument that sends notes at exact frames of the
// server's clock, and a recorder of the app's output that notes the frame of every onset it hears.
// Both are opened and closed through the process's gate (OpenJackClient), as the app's clients are, and
// close their client when they go, its server dead or alive.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace jacktest {

// A client of the test's own; `Ok()` false when it could not be opened or activated.
class TestClient {
public:
    explicit TestClient(const std::string& name);
    virtual ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    bool Ok() const { return active; }
    bool Dead() const { return dead.load(); }
    jack_client_t* Client() const { return client; }
    // Cycles the server reported missed (xruns) since this client started, and about when each was
    // reported, in frames (the report comes a little after the cycles it is about).
    int Xruns() const { return xruns.load(std::memory_order_acquire); }
    std::uint32_t XrunFrame(int i) const { return xrunFrames[i % xrunFrames.size()]; }

protected:
    // Registers ports, sets the process callback and activates.
    bool Activate();
    virtual int Process(jack_nframes_t frames) = 0;
    jack_client_t* client = nullptr;

private:
    static int OnProcess(jack_nframes_t frames, void* self);
    static void OnShutdown(void* self);
    static int OnXrun(void* self);
    std::atomic<bool> dead{false};
    std::atomic<int> xruns{0};
    std::array<std::uint32_t, 1024> xrunFrames{};
    bool active = false;
};

// Plays the snare (note 38 on channel 10) at frames `offsets` after a start a little after Play; until
// then, while priming, aftertouch without pressure every cycle (which strikes nothing) so that the
// connection can be seen to carry messages.
class NoteSender final : public TestClient {
public:
    NoteSender();
    ~NoteSender() override;
    std::string PortName() const { return jack_port_name(port); }
    void Prime(bool on) { priming = on; }
    // Offsets from the first, in frames, increasing; up to 256.
    void Play(const std::vector<std::uint32_t>& offsets);
    // Notes written so far, and the frame each was written at.
    int Sent() const { return sent.load(std::memory_order_acquire); }
    std::uint32_t SentFrame(int i) const { return frames[i]; }

private:
    int Process(jack_nframes_t frames) override;
    jack_port_t* port = nullptr;
    std::atomic<bool> priming{false};
    std::array<std::uint32_t, 256> schedule{};
    int scheduled = 0;
    std::atomic<bool> pending{false};
    bool playing = false;  // the process thread's
    std::uint32_t base = 0;
    std::array<std::uint32_t, 256> frames{};
    std::atomic<int> sent{0};
};

// Hears one input port: an onset is a sample above 0.05 after at least 64 frames below it.
class OnsetRecorder final : public TestClient {
public:
    OnsetRecorder();
    ~OnsetRecorder() override;
    std::string PortName() const { return jack_port_name(port); }
    int Onsets() const { return count.load(std::memory_order_acquire); }
    std::uint32_t Onset(int i) const { return onsets[i]; }
    void Clear() { clearing = true; }

private:
    int Process(jack_nframes_t frames) override;
    jack_port_t* port = nullptr;
    std::atomic<bool> clearing{false};
    int quiet = 1 << 20;
    std::array<std::uint32_t, 4096> onsets{};
    std::atomic<int> count{0};
};

}  // namespace jacktest
