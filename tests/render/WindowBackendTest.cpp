// The window backend and its event adapter. With an X display (DISPLAY set, e.g. under xvfb-run) they
// run against it; otherwise, and always in sanitizer builds, against SDL's dummy video driver, which has
// windows but no screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlBackends.h"
#include "platform/backend/sdl/SdlEventAdapter.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlVideoSession.h"
#include "platform/base/Log.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::InputEvent;
using engine::Key;
using namespace std::chrono_literals;

// Both fixtures call this first in SetUp, because SDL reads the driver hint when its video
// subsystem starts; a hint set after that would not move a running session to another driver.
void ChooseVideoDriver() {
#ifdef PULVANO_SANITIZED
    // X11's GL drivers leak on their own, and so does D-Bus when it starts a session bus through the X
    // display for SDL; LeakSanitizer would report both as ours, so sanitizer builds stay off X.
    unsetenv("DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
#else
    // An empty DISPLAY counts as unset, so both cases fall back to the dummy driver.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
#endif
}

// Reads whatever the system sent after the window opened (shown, exposed, focus), so a test sees only
// the events it makes.
void Drain(engine::Backend& backend) {
    // Each pass gets a new 20 ms deadline, so the loop ends only after a full 20 ms without an
    // event, however many came before.
    InputEvent ignored;
    while (backend.WaitEvent(Clock::now() + 20ms, ignored)) {
    }
}

// Works through the Backend interface alone. Each test gets its own window and a drained queue, so
// the tests may compare exact lists of events and count on an empty queue.
class WindowBackend : public ::testing::Test {
protected:
    void SetUp() override {
        ChooseVideoDriver();
        engine::WindowConfig config;
        config.title = "Pulvano test";
        // The pixel positions in the drawing test are chosen for this size.
        config.size = {320, 240};
        config.resizable = false;
        backend = engine::CreateWindowBackend(config);
        // The skip returns from SetUp, so Drain never sees a null backend, and gtest then leaves
        // out the test body as well.
        if (!backend) GTEST_SKIP() << "no window could be opened here";
        Drain(*backend);
    }

    std::unique_ptr<engine::Backend> backend;
};

// Presents one frame, empties the list, then captures. A capture that drew from the caller's list
// again would lose both the red rectangle and the text.
TEST_F(WindowBackend, PresentsAndCapturesTheLastFrame) {
    // Drawing and capture share one set of coordinates below, which holds only while one window
    // unit is one pixel.
    EXPECT_EQ(backend->ScreenSize(), (engine::Size{320, 240})) << "no high-DPI scaling on this display";
    rendertest::ScratchAssets assets("window");
    engine::DrawList list;
    list.clearColor = {0, 0, 1, 1};
    // The rectangle spans x 10 to 40 and y 10 to 30. The probe at (15, 15) lies inside it, while
    // (200, 50) lies outside it and above the text, which starts at y 100.
    list.commands.push_back(rendertest::Fill({10, 10, 30, 20}, {1, 0, 0, 1}));
    list.commands.push_back(rendertest::Text({0, 100, 320, 60}, "Pulvano", 30));
    backend->Present(list);
    list.commands.clear();  // the scene moves on; the capture still shows what was presented
    auto frame = rendertest::CaptureFrame(*backend, "window");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->w, 320);
    EXPECT_EQ(frame->h, 240);
    // Colours go in as fractions and come back as bytes: {1, 0, 0, 1} is read as {255, 0, 0, 255}.
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(frame.get(), 15, 15), {255, 0, 0, 255}));
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(frame.get(), 200, 50), {0, 0, 255, 255}));
    // The search is given the clear colour as background and only the text's own rectangle, so the
    // red fill higher up cannot pass for text.
    EXPECT_TRUE(rendertest::InkBounds(frame.get(), {0, 0, 255, 255}, {0, 100, 320, 60}))
        << "the text is there";
}

// Covers two promises: a post from another thread ends a wait that has already begun, and posted
// events share one order with those SDL delivers.
TEST_F(WindowBackend, PostedEventsWakeTheWaitAndKeepTheirPlaceAmongDeviceEvents) {
    std::thread poster([&] {
        // The delay gives the main thread time to block in WaitEvent, so that the post has a wait
        // to interrupt.
        std::this_thread::sleep_for(50ms);
        InputEvent e;
        e.type = InputEvent::Type::TouchDown;
        e.pointerId = 9;
        backend->PostEvent(e);
    });
    // The deadline is only an upper bound. The event should end the wait after about 50 ms, and
    // the check against the deadline below tells a real wake-up from a wait that ran out.
    const auto deadline = Clock::now() + 30s;
    InputEvent got;
    ASSERT_TRUE(backend->WaitEvent(deadline, got));
    EXPECT_LT(Clock::now(), deadline);
    poster.join();
    EXPECT_EQ(got.type, InputEvent::Type::TouchDown);
    EXPECT_EQ(got.pointerId, 9);
    // The poster never sets a time, yet the event that arrives must carry one.
    EXPECT_NE(got.time, Clock::time_point{});

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    InputEvent posted;
    posted.type = InputEvent::Type::KeyDown;
    posted.key = Key::Space;
    // SDL_PushEvent goes straight into SDL's queue, as a device event would, while PostEvent goes
    // through the backend. If the backend kept posted events in a queue of their own, the key
    // would come out before or after both quits instead of between them. SDL copies the event, so
    // the same one can be pushed twice.
    SDL_PushEvent(&quit);
    backend->PostEvent(posted);
    SDL_PushEvent(&quit);
    // Collects until 20 ms pass in silence, then compares the whole list, so a lost, doubled or
    // stray event fails as surely as a wrong order.
    std::vector<InputEvent::Type> order;
    while (backend->WaitEvent(Clock::now() + 20ms, got)) order.push_back(got.type);
    EXPECT_EQ(order,
              (std::vector{InputEvent::Type::Quit, InputEvent::Type::KeyDown, InputEvent::Type::Quit}));
}

// Relies on the drain in SetUp: a leftover window event would end this wait early with true.
TEST_F(WindowBackend, WaitWithNothingPendingEndsAtTheDeadline) {
    const auto deadline = Clock::now() + 25ms;
    InputEvent got;
    EXPECT_FALSE(backend->WaitEvent(deadline, got));
    // Checks only that the wait did not give up early. There is no upper limit, since a busy
    // machine may wake the thread late.
    EXPECT_GE(Clock::now(), deadline);
}

TEST_F(WindowBackend, RefusesLinksThatAreNotWebOrMail) {
    engine::LogCapture log;
    // A refusal has two visible parts: the false result, and an error in the log that names the
    // link. The capture is created before the call so that it sees that line.
    EXPECT_FALSE(backend->OpenUrl("file:///etc/passwd"));
    EXPECT_TRUE(log.Contains("file:///etc/passwd", engine::LogLevel::Error));
}

// Hands SDL events built by hand straight to the adapter, without going through SDL's queue. A
// real window is still needed, because the adapter turns finger fractions into pixels by the
// window's size.
class EventAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        ChooseVideoDriver();
        session = engine::SdlVideoSession::Start();
        if (!session) GTEST_SKIP() << "no video driver here";
        window.reset(
            SDL_CreateWindow("adapter", 0, 0, 400, 200, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI));
        // Only a missing driver is a reason to skip. Once the session has started, a window that
        // cannot be made is a failure.
        ASSERT_TRUE(window) << SDL_GetError();
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window.get(), &w, &h);
        // On a display scaled by two, this window would have 800 x 400 pixels, and a finger at 0.5
        // would land on x 400 instead of the expected 200.
        if (w != 400 || h != 200) GTEST_SKIP() << "this display scales windows; the cases assume it does not";
        adapter.emplace(window.get());
    }

    // The order of these members matters. They are destroyed from last to first, so the adapter
    // goes before the window it points to, and the session goes last.
    std::unique_ptr<engine::SdlVideoSession> session;
    engine::WindowPtr window;
    // Optional because the adapter needs the window when it is constructed, and that exists only
    // once SetUp has run.
    std::optional<engine::SdlEventAdapter> adapter;
};

// x and y are fractions of the window from 0 to 1, as SDL reports touches. The default device is
// an ordinary one; SDL_MOUSE_TOUCHID instead marks a touch that SDL made from the mouse. Pressure
// stays 0 unless the caller sets it.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Unlike fingers, x and y are window coordinates. A which of 0 stands for an ordinary mouse, and
// SDL_TOUCH_MOUSEID for a click that SDL made from a touch.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event PadButton(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    return e;
}

// Sets the key code, which follows the keyboard layout, and leaves the scan code at 0. A non-zero
// repeat marks an event made by holding the key down.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

TEST_F(EventAdapter, TranslatesDeviceEventsIntoPixels) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The fraction is deliberate: the whole-number y field stays 0, so only a translation that
    // reads preciseY can give -1.5.
    wheel.wheel.preciseY = -1.5f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    wheel.wheel.mouseX = 50;
    wheel.wheel.mouseY = 60;
    SDL_Event quit{};
    quit.type = SDL_QUIT;

    // A row may stop early. The fields it leaves out are still compared, with zero or Unknown, so
    // an event that fills in something it should not fails too.
    struct Case {
        const char* name;
        SDL_Event sdl;
        InputEvent::Type type;
        float x = 0, y = 0;
        std::int64_t pointerId = 0;
        int button = 0;
        Key key = Key::Unknown;
    };
    // Finger rows scale by 400 x 200: (0.5, 0.25) becomes (200, 50), and (1, 1) becomes (400, 200)
    // without being clamped to the last pixel. Left, middle and right buttons become 0, 1 and 2,
    // where SDL counts from 1. Android's back key and the controller's B both become Escape, and A
    // becomes Enter.
    const std::vector<Case> cases = {
        {"finger down", Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), InputEvent::Type::TouchDown, 200, 50, 7},
        {"finger motion", Finger(SDL_FINGERMOTION, 7, 1.f, 1.f), InputEvent::Type::TouchMove, 400, 200, 7},
        {"finger up", Finger(SDL_FINGERUP, 8, 0.f, 0.5f), InputEvent::Type::TouchUp, 0, 100, 8},
        {"left down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), InputEvent::Type::MouseDown, 10,
         20, 0, 0},
        {"middle down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2), InputEvent::Type::MouseDown, 1,
         2, 0, 1},
        {"right up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 3, 4), InputEvent::Type::MouseUp, 3, 4, 0,
         2},
        {"motion", motion, InputEvent::Type::MouseMove, 12, 34},
        {"wheel", wheel, InputEvent::Type::MouseWheel, 50, 60},
        {"escape", KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Escape},
        {"android back", KeyEvent(SDL_KEYDOWN, SDLK_AC_BACK), InputEvent::Type::KeyDown, 0, 0, 0, 0,
         Key::Escape},
        {"enter up", KeyEvent(SDL_KEYUP, SDLK_RETURN), InputEvent::Type::KeyUp, 0, 0, 0, 0, Key::Enter},
        {"space", KeyEvent(SDL_KEYDOWN, SDLK_SPACE), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Space},
        {"left", KeyEvent(SDL_KEYDOWN, SDLK_LEFT), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Left},
        {"right", KeyEvent(SDL_KEYDOWN, SDLK_RIGHT), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Right},
        {"up", KeyEvent(SDL_KEYDOWN, SDLK_UP), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Up},
        {"down", KeyEvent(SDL_KEYDOWN, SDLK_DOWN), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Down},
        {"pad key q", KeyEvent(SDL_KEYDOWN, SDLK_q), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Q},
        {"pad key a up", KeyEvent(SDL_KEYUP, SDLK_a), InputEvent::Type::KeyUp, 0, 0, 0, 0, Key::A},
        {"pad key 0", KeyEvent(SDL_KEYDOWN, SDLK_0), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Digit0},
        {"pad key 9", KeyEvent(SDL_KEYDOWN, SDLK_9), InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Digit9},
        {"quit", quit, InputEvent::Type::Quit},
        {"d-pad up", PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP),
         InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Up},
        {"d-pad down", PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
         InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Down},
        {"d-pad left", PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
         InputEvent::Type::KeyDown, 0, 0, 0, 0, Key::Left},
        {"d-pad right up", PadButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
         InputEvent::Type::KeyUp, 0, 0, 0, 0, Key::Right},
        {"A", PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), InputEvent::Type::KeyDown, 0, 0,
         0, 0, Key::Enter},
        {"B", PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B), InputEvent::Type::KeyDown, 0, 0,
         0, 0, Key::Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh event for each row keeps fields of the previous translation from hiding one that
        // was not written.
        InputEvent got;
        ASSERT_TRUE(adapter->Translate(c.sdl, got));
        EXPECT_EQ(got.type, c.type);
        EXPECT_FLOAT_EQ(got.x, c.x);
        EXPECT_FLOAT_EQ(got.y, c.y);
        EXPECT_EQ(got.pointerId, c.pointerId);
        EXPECT_EQ(got.button, c.button);
        EXPECT_EQ(got.key, c.key);
    }
    // A touch's pressure, where the screen senses one: 0 and 1 throughout mean it does not.
    for (const auto& [pressure, expected] : {std::pair{0.0f, -1.0f}, {1.0f, -1.0f}, {0.4f, 0.4f}}) {
        SDL_Event finger = Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
        finger.tfinger.pressure = pressure;
        InputEvent touch;
        ASSERT_TRUE(adapter->Translate(finger, touch));
        // An unmeasured pressure is reported as -1, which no real reading can be, while 0.4 passes
        // through unchanged.
        EXPECT_FLOAT_EQ(touch.pressure, expected) << pressure;
    }
    // The table has no column for the wheel's distance, so it is checked here, once for each
    // direction.
    InputEvent got;
    ASSERT_TRUE(adapter->Translate(wheel, got));
    EXPECT_FLOAT_EQ(got.wheelY, -1.5f);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ASSERT_TRUE(adapter->Translate(wheel, got));
    EXPECT_FLOAT_EQ(got.wheelY, 1.5f) << "a flipped wheel reports the direction the user means";
}

// SDL can report one tap both as a touch and as a mouse click. Accepting the copy as well would
// make the app act twice.
TEST_F(EventAdapter, DropsSyntheticRepeatedAndUnknownInput) {
    struct Case {
        const char* name;
        SDL_Event sdl;
    };
    // Several rows differ in one detail from a row accepted above: Escape with repeat 0 is
    // translated, and with repeat 1 it is dropped. Tab and the controller's X have no Key to
    // become.
    const std::vector<Case> cases = {
        {"touch made from the mouse", Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)},
        {"click made from a touch", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID)},
        {"key repeat", KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 1)},
        {"unmapped key", KeyEvent(SDL_KEYDOWN, SDLK_TAB)},
        {"pad key repeat", KeyEvent(SDL_KEYDOWN, SDLK_d, 1)},
        {"unmapped controller button", PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_X)},
    };
    for (const auto& c : cases) {
        InputEvent got;
        EXPECT_FALSE(adapter->Translate(c.sdl, got)) << c.name;
    }
}

// The adapter remembers the last size it knew, starting with the window's size when it was
// constructed, and compares against that.
TEST_F(EventAdapter, ReportsResizeOnlyWhenThePixelsChange) {
    SDL_Event changed{};
    changed.type = SDL_WINDOWEVENT;
    changed.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    InputEvent got;
    EXPECT_FALSE(adapter->Translate(changed, got)) << "same size as before";
    SDL_SetWindowSize(window.get(), 300, 500);
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window.get(), &w, &h);
    if (w != 300 || h != 500) GTEST_SKIP() << "the display did not take the new size at once";
    // The hand-made event carries no size, as its data fields are zero, so 300 x 500 must have
    // been read from the window itself.
    ASSERT_TRUE(adapter->Translate(changed, got));
    EXPECT_EQ(got.type, InputEvent::Type::Resize);
    // A resize carries the new width in x and the new height in y.
    EXPECT_EQ(got.x, 300);
    EXPECT_EQ(got.y, 500);
    EXPECT_FALSE(adapter->Translate(changed, got)) << "a repeated report of the same size";
    // Clears the 300 and 500 left by the resize before the same fields are checked for a touch.
    got = InputEvent{};
    ASSERT_TRUE(adapter->Translate(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), got));
    // Half of 300 x 500 is (150, 250); an adapter still using the old size would give (200, 100).
    EXPECT_FLOAT_EQ(got.x, 150) << "touches follow the new size";
    EXPECT_FLOAT_EQ(got.y, 250);
}

}  // namespace
