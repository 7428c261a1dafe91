// The headless backend's event queue, screen changes and links.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::InputEvent;
using namespace std::chrono_literals;

// Leaves the time unset, so a test that wants a time of its own must fill it in before posting, as
// the order test does.
InputEvent Touch(std::int64_t id, InputEvent::Type type = InputEvent::Type::TouchDown) {
    InputEvent e;
    e.type = type;
    e.pointerId = id;
    e.x = 10;
    e.y = 20;
    return e;
}

TEST(HeadlessEvents, EventPostedFromAnotherThreadWakesTheWait) {
    auto backend = engine::CreateHeadlessBackend({320, 240});
    ASSERT_TRUE(backend);
    // The limit lies far beyond the 50 ms delay of the poster, so a wait that sleeps through the
    // post shows up as a late return, while a slow machine still passes.
    const auto deadline = Clock::now() + 30s;
    std::thread poster([&] {
        // The pause lets the main thread reach WaitEvent first. Should the post win the race after
        // all, the event waits in the queue and the test still holds.
        std::this_thread::sleep_for(50ms);
        backend->PostEvent(Touch(42));
    });
    InputEvent got;
    bool woke = backend->WaitEvent(deadline, got);
    auto returned = Clock::now();
    // Joined before the first ASSERT, since a failed ASSERT leaves the function and destroying a
    // thread that is still joinable ends the whole process.
    poster.join();
    ASSERT_TRUE(woke);
    EXPECT_LT(returned, deadline) << "the wait ends when the event comes, not at the deadline";
    EXPECT_EQ(got.type, InputEvent::Type::TouchDown);
    EXPECT_EQ(got.pointerId, 42);
    EXPECT_EQ(got.x, 10);
    EXPECT_NE(got.time, Clock::time_point{}) << "posting stamps the event";
    EXPECT_LE(got.time, returned);
}

TEST(HeadlessEvents, WaitWithNothingPostedEndsAtTheDeadline) {
    auto backend = engine::CreateHeadlessBackend({320, 240});
    ASSERT_TRUE(backend);
    const auto deadline = Clock::now() + 30ms;
    InputEvent got;
    EXPECT_FALSE(backend->WaitEvent(deadline, got));
    EXPECT_GE(Clock::now(), deadline) << "the wait must not end early";
    EXPECT_FALSE(backend->WaitEvent(Clock::now() - 1s, got)) << "a passed deadline returns at once";
}

TEST(HeadlessEvents, QueuedEventsComeBackInOrderEvenPastTheDeadline) {
    auto backend = engine::CreateHeadlessBackend({320, 240});
    ASSERT_TRUE(backend);
    std::thread poster([&] {
        for (int i = 0; i < 200; ++i) backend->PostEvent(Touch(i, InputEvent::Type::TouchMove));
    });
    // With the poster finished, the 200 events are queued before the first read, so the loop below
    // tests draining and order, not timing.
    poster.join();
    InputEvent stamped = Touch(500);
    // A time other than the default one, so that a backend stamping over it would be noticed.
    stamped.time = Clock::time_point{} + 1234s;
    backend->PostEvent(stamped);

    // A deadline already passed leaves no time for waiting: what comes back must have been in the
    // queue.
    const auto past = Clock::now() - 1s;
    InputEvent got;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(backend->WaitEvent(past, got));
        ASSERT_EQ(got.pointerId, i);
    }
    ASSERT_TRUE(backend->WaitEvent(past, got));
    EXPECT_EQ(got.time, Clock::time_point{} + 1234s) << "a time the poster gave is kept";
    EXPECT_FALSE(backend->WaitEvent(past, got));
}

TEST(HeadlessEvents, ResizeChangesTheOffscreenScreen) {
    auto backend = engine::CreateHeadlessBackend({320, 240});
    ASSERT_TRUE(backend);
    // A resize event carries the new size in x and y. Going from 320 x 240 to 180 x 400 shrinks
    // one side and grows the other, so swapped or stale sides cannot pass.
    InputEvent resize;
    resize.type = InputEvent::Type::Resize;
    resize.x = 180;
    resize.y = 400;
    backend->PostEvent(resize);
    InputEvent got;
    ASSERT_TRUE(backend->WaitEvent(Clock::now(), got));
    EXPECT_EQ(got.type, InputEvent::Type::Resize);
    EXPECT_EQ(backend->ScreenSize(), (engine::Size{180, 400}));
    engine::DrawList list;
    list.clearColor = {0, 1, 0, 1};
    backend->Present(list);
    auto frame = rendertest::CaptureFrame(*backend, "resized");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->w, 180);
    EXPECT_EQ(frame->h, 400);
    // The last pixel of the new size. Row 399 lies below the old height of 240, so green here
    // shows that the added area is cleared too.
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(frame.get(), 179, 399), {0, 255, 0, 255}));
}

TEST(HeadlessLinks, WebLinksAreLoggedAndOtherSchemesRefused) {
    auto backend = engine::CreateHeadlessBackend({64, 64});
    ASSERT_TRUE(backend);
    for (const char* url : {"https://example.org/privacy", "http://example.org/a?b=c#d",
                            "mailto:help@example.org", "amzn://apps/android?p=com.example.pulvano"}) {
        // A new capture for each link, so that a line logged for an earlier one cannot satisfy the
        // check.
        engine::LogCapture log;
        EXPECT_TRUE(backend->OpenUrl(url)) << url;
        EXPECT_TRUE(log.Contains(std::string("open link: ") + url, engine::LogLevel::Info)) << url;
    }
    // These cover schemes outside the accepted ones, a space or line break inside the address, a
    // missing host, and amzn links that differ from the accepted form in host, query or slashes.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://exa mple.org", "-h", "",
                            "https:", "https:///etc", "steam://run/1", "https://example.org/\nopen link: x",
                            "amzn://apps/android?", "amzn://other/android?p=x", "amzn:apps/android?p=x"}) {
        engine::LogCapture log;
        EXPECT_FALSE(backend->OpenUrl(url)) << url;
        EXPECT_FALSE(log.Contains("open link:", engine::LogLevel::Info)) << url;
        EXPECT_FALSE(log.Lines().empty()) << "a refused link is reported: " << url;
    }
}

}  // namespace
