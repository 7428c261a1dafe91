// The gate that every JACK client of the process goes through, on a server of the test's own: once a
// client has heard that its server died, no other client is opened (nor tried) until it is closed, a
// client outlived by another's word is known for it, and a closed dead client leaves the library able to
// open the next one on the server started again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/backend/jack/JackConnection.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/jack/JackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void Heard(void* flag) {
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

bool WaitFor(const std::atomic<bool>& flag) {
    for (auto deadline = Clock::now() + 20s; !flag.load() && Clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    return flag.load();
}

int Process(jack_nframes_t, void*) {
    return 0;
}

// Opened and activated through the gate; nullptr when the server refused.
jack_client_t* ActiveClient(const std::string& name, std::atomic<bool>& heard) {
    jack_client_t* client = engine::OpenJackClient(name, &Heard, &heard);
    if (!client) return nullptr;
    jack_set_process_callback(client, &Process, nullptr);
    if (jack_activate(client) != 0) {
        engine::CloseJackClient(client);
        return nullptr;
    }
    return client;
}

class JackGate : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        server = std::make_unique<jacktest::JackServer>(
            testsupport::FreshScratchFolder("jack", std::string("JackGate.") + info->name()) / "jackd.log");
        ASSERT_TRUE(server->Why().empty()) << server->Why();
    }
    std::unique_ptr<jacktest::JackServer> server;
};

TEST_F(JackGate, NoClientIsOpenedBesideADeadOneUntilItIsClosed) {
    std::atomic<bool> firstHeard{false}, secondHeard{false};
    jack_client_t* first = ActiveClient("gate-first", firstHeard);
    jack_client_t* second = ActiveClient("gate-second", secondHeard);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(engine::JackClientOutlived(first));

    server->Stop();
    ASSERT_TRUE(WaitFor(firstHeard) || WaitFor(secondHeard)) << "no client heard that its server died";
    // Either word outlives both clients.
    EXPECT_TRUE(engine::JackClientOutlived(first));
    EXPECT_TRUE(engine::JackClientOutlived(second));
    bool waiting = false;
    EXPECT_EQ(engine::OpenJackClient("gate-third", nullptr, nullptr, &waiting), nullptr);
    EXPECT_TRUE(waiting) << "an open was tried beside a dead client still open";

    engine::CloseJackClient(first);
    waiting = false;
    EXPECT_EQ(engine::OpenJackClient("gate-third", nullptr, nullptr, &waiting), nullptr);
    EXPECT_TRUE(waiting) << "the second dead client is still open";
    engine::CloseJackClient(second);
    waiting = true;
    EXPECT_EQ(engine::OpenJackClient("gate-third", nullptr, nullptr, &waiting), nullptr);
    EXPECT_FALSE(waiting) << "no dead client is left, and no server answers";

    ASSERT_TRUE(server->Start()) << server->Why();
    std::atomic<bool> thirdHeard{false};
    jack_client_t* third = ActiveClient("gate-third", thirdHeard);
    ASSERT_NE(third, nullptr) << "the library cannot open a client on the server started again";
    EXPECT_FALSE(engine::JackClientOutlived(third));
    EXPECT_NE(jack_port_register(third, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0), nullptr);
    jack_deactivate(third);
    engine::CloseJackClient(third);
    EXPECT_FALSE(thirdHeard.load()) << "a client closed on a live server heard of a shutdown";
}

// A client whose cycles stopped without a word is taken for dead with every other client of the process:
// none is opened before they are closed, and then the server (which never died) takes new ones.
TEST_F(JackGate, AServerTakenForGoneWaitsForEveryEarlierClientToClose) {
    std::atomic<bool> heard{false};
    jack_client_t* client = ActiveClient("gate-stalled", heard);
    ASSERT_NE(client, nullptr);
    engine::TakeJackServerForGone();
    EXPECT_TRUE(engine::JackClientOutlived(client));
    bool waiting = false;
    EXPECT_EQ(engine::OpenJackClient("gate-next", nullptr, nullptr, &waiting), nullptr);
    EXPECT_TRUE(waiting);
    engine::CloseJackClient(client);
    std::atomic<bool> nextHeard{false};
    jack_client_t* next = ActiveClient("gate-next", nextHeard);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(engine::JackClientOutlived(next));
    jack_deactivate(next);
    engine::CloseJackClient(next);
}

}  // namespace
