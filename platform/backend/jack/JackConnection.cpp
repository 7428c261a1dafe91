#include "platform/backend/jack/JackConnection.h"

#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/base/Log.h"

namespace engine {
namespace {

// The library prints to stderr whenever no server is running; an app that looks for one every quarter
// second must not fill the terminal with that.
void QuietJack(const char*) {}

void SilenceJack() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(QuietJack);
        jack_set_info_function(QuietJack);
    });
}

// Shutdowns heard by any client of this process, and the times the server was taken for gone. Every
// client here talks to the same server (the one JACK_DEFAULT_SERVER names), and once one has heard that
// it died the library's view of the server is gone for all of them.
std::atomic<unsigned> serverLosses{0};

struct OpenClient {
    unsigned losses = 0;  // serverLosses when it was opened
    void (*shutdown)(void*) = nullptr;
    void* arg = nullptr;
    std::string name;                 // as the server gave it
    std::atomic<bool> heard{false};   // the server's word that it shut the client down came
    std::atomic<long> wordThread{0};  // the library's thread that brought it
};

// What every client of the process is opened and closed through, one at a time.
struct Gate {
    std::mutex mutex;
    std::map<jack_client_t*, OpenClient*> open;
    // The keepers running now, woken whenever a client closes (one may be waiting for it) or the
    // server is taken for gone.
    std::set<sem_t*> keepers;

    bool StaleOpen() const {
        const unsigned losses = serverLosses.load(std::memory_order_acquire);
        for (const auto& [client, opened] : open)
            if (opened->losses != losses) return true;
        return false;
    }
    void WakeKeepers(const sem_t* except) {
        for (sem_t* keeper : keepers)
            if (keeper != except) sem_post(keeper);
    }
};

// Never destroyed: a keeper left behind at exit may still come through it.
Gate& TheGate() {
    static Gate* gate = new Gate;
    return *gate;
}

void OnLibraryShutdown(jack_status_t, const char*, void* user) {
    auto* opened = static_cast<OpenClient*>(user);
    opened->wordThread.store(syscall(SYS_gettid), std::memory_order_release);
    opened->heard.store(true, std::memory_order_release);
    serverLosses.fetch_add(1, std::memory_order_acq_rel);
    if (opened->shutdown) opened->shutdown(opened->arg);
}

bool ThreadRuns(long tid) {
    return syscall(SYS_tgkill, getpid(), tid, 0) == 0 || errno != ESRCH;
}

// The library's thread that brings the word of a shutdown goes on after the word, through the library's
// locks, and then ends; closing the client cancels its threads, and one cancelled on that way holds the
// library's lock for good (every later open or close in the process then waits for ever) or leaves it
// reading memory the close has let go. So a dead client is closed only once that thread has ended; a
// client outlived by another's word first waits for its own word, which follows at once when its server
// has died. A thread still running after two seconds is not on that way (a server that lives and shut the
// client out keeps its thread waiting for more): the close then cancels it where it waits.
void AwaitLibraryDone(const OpenClient& opened, const std::string& what) {
    using Clock = std::chrono::steady_clock;
    for (auto deadline = Clock::now() + std::chrono::seconds(3);
         !opened.heard.load(std::memory_order_acquire) && Clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!opened.heard.load(std::memory_order_acquire)) return;  // its server lives (or never said)
    const long tid = opened.wordThread.load(std::memory_order_acquire);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (ThreadRuns(tid)) {
        if (Clock::now() >= deadline) {
            LogInfo("JACK: the library's thread that told " + what + " of its shutdown still runs after 2 s");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

timespec MonotonicAfter(std::chrono::nanoseconds wait) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long total = now.tv_nsec + wait.count();
    now.tv_sec += static_cast<time_t>(total / 1000000000LL);
    now.tv_nsec = static_cast<long>(total % 1000000000LL);
    return now;
}

}  // namespace

jack_client_t* OpenJackClient(const std::string& name, void (*shutdown)(void*), void* arg, bool* waiting) {
    Gate& gate = TheGate();
    std::lock_guard lock(gate.mutex);
    if (waiting) *waiting = false;
    if (gate.StaleOpen()) {
        if (waiting) *waiting = true;
        return nullptr;
    }
    jack_status_t status{};
    jack_client_t* made = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!made) return nullptr;
    auto* opened = new OpenClient;
    opened->losses = serverLosses.load(std::memory_order_acquire);
    opened->shutdown = shutdown;
    opened->arg = arg;
    opened->name = jack_get_client_name(made);
    jack_on_info_shutdown(made, &OnLibraryShutdown, opened);
    gate.open[made] = opened;
    return made;
}

void CloseJackClient(jack_client_t* client) {
    if (!client) return;
    Gate& gate = TheGate();
    std::unique_lock lock(gate.mutex);
    // Only this call forgets the record, and a client is closed once: it stays while the lock is let go.
    if (auto found = gate.open.find(client); found != gate.open.end()) {
        const OpenClient& opened = *found->second;
        if (opened.heard.load(std::memory_order_acquire) ||
            opened.losses != serverLosses.load(std::memory_order_acquire)) {
            lock.unlock();
            AwaitLibraryDone(opened, opened.name);
            lock.lock();
        }
    }
    jack_client_close(client);
    // The library calls no callback of a closed client.
    if (auto found = gate.open.find(client); found != gate.open.end()) {
        delete found->second;
        gate.open.erase(found);
    }
    gate.WakeKeepers(nullptr);
}

bool JackClientOutlived(jack_client_t* client) {
    Gate& gate = TheGate();
    std::lock_guard lock(gate.mutex);
    const auto found = gate.open.find(client);
    return found == gate.open.end() || found->second->losses != serverLosses.load(std::memory_order_acquire);
}

void TakeJackServerForGone() {
    Gate& gate = TheGate();
    std::lock_guard lock(gate.mutex);
    serverLosses.fetch_add(1, std::memory_order_acq_rel);
    gate.WakeKeepers(nullptr);
}

struct JackConnection::State {
    JackConnectionOptions options;
    JackConnectionHooks hooks;
    sem_t wake{};
    std::atomic<bool> stopping{false};
    std::atomic<bool> dead{false};  // set by the library's shutdown callback
    std::atomic<bool> connected{false};
    std::atomic<unsigned long long> beats{0};  // process cycles of the owner
    bool started = false;                      // owner's thread
    bool tryAtOnce = false;                    // set before the keeper starts
    jack_client_t* client = nullptr;           // keeper thread (or Start, before the keeper runs)
    bool justOpened = false;                   // keeper: the beat clock starts afresh
    // Keeper thread only: when the next try to open is due, whether "no server" has been told since the
    // last connection, and the owner's last count of cycles with when it last moved.
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextTry{};
    bool saidAbsent = false;
    unsigned long long lastBeats = 0;
    Clock::time_point lastBeat{};

    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;

    State(JackConnectionOptions o, JackConnectionHooks h) : options(std::move(o)), hooks(std::move(h)) {
        sem_init(&wake, 0, 0);
    }
    ~State() { sem_destroy(&wake); }

    static void OnShutdown(void* user) {
        auto* self = static_cast<State*>(user);
        self->dead.store(true, std::memory_order_release);
        sem_post(&self->wake);
    }

    enum class Opened { Yes, NoServer, Waiting };

    Opened TryOpen() {
        bool waiting = false;
        dead.store(false, std::memory_order_release);
        jack_client_t* made = OpenJackClient(options.clientName, &State::OnShutdown, this, &waiting);
        // Waiting: another client of the process is dead and not yet closed; its close wakes this keeper.
        if (!made) return waiting ? Opened::Waiting : Opened::NoServer;
        if (!hooks.prepare(made)) {
            CloseJackClient(made);
            return Opened::NoServer;
        }
        if (jack_activate(made) != 0) {
            LogError("JACK: the client " + options.clientName + " cannot be activated");
            CloseJackClient(made);
            return Opened::NoServer;
        }
        client = made;
        connected.store(true, std::memory_order_release);
        justOpened = true;
        hooks.activated(made);
        return Opened::Yes;
    }

    void Wait(std::chrono::nanoseconds wait) {
        if (wait.count() <= 0) return;
        const timespec until = MonotonicAfter(wait);
        while (sem_clockwait(&wake, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
        }
        // Every post that came meanwhile is answered by this one wake.
        while (sem_trywait(&wake) == 0) {
        }
    }

    // The keeper thread's loop: connects while there is no client, services the client while it is up,
    // and closes it when told to stop.
    void Run() {
        SetKeeper(true);
        nextTry = tryAtOnce ? Clock::now() : Clock::now() + options.retry;
        lastBeats = beats.load();
        saidAbsent = false;
        lastBeat = Clock::now();
        while (!stopping.load(std::memory_order_acquire)) {
            if (!client) {
                TryToConnect();
                continue;
            }
            if (CloseIfGone()) continue;
            hooks.service(client);
            Wait(std::min<std::chrono::nanoseconds>(options.idle, std::chrono::milliseconds(500)));
        }
        if (client) {
            // A client of a server that died is only closed.
            if (!dead.load(std::memory_order_acquire) && !JackClientOutlived(client)) jack_deactivate(client);
            CloseJackClient(client);
            client = nullptr;
        }
        connected.store(false, std::memory_order_release);
        SetKeeper(false);
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    }

    // Enters or leaves the keepers that a closing client wakes.
    void SetKeeper(bool keeping) {
        std::lock_guard lock(TheGate().mutex);
        if (keeping)
            TheGate().keepers.insert(&wake);
        else
            TheGate().keepers.erase(&wake);
    }

    // With no client: opens one when the next try is due, else waits for it (or for a wake, after which
    // the next try is made at once).
    void TryToConnect() {
        if (Clock::now() >= nextTry) {
            nextTry = Clock::now() + options.retry;
            const Opened opened = TryOpen();
            if (opened == Opened::Yes) {
                saidAbsent = false;
                return;
            }
            if (opened == Opened::NoServer && !saidAbsent) {
                if (hooks.absent) hooks.absent();
                saidAbsent = true;
            }
            // Waiting for another keeper to close its dead client: it wakes this one when done.
        }
        Wait(nextTry - Clock::now());
        if (Clock::now() < nextTry && !client) nextTry = Clock::now();
    }

    // Whether the client's server has gone (it said so, another client found out, or the owner's cycles
    // stopped for three seconds); a client found gone is closed here and the next try is due at once.
    bool CloseIfGone() {
        if (const auto now = beats.load(std::memory_order_relaxed); now != lastBeats || justOpened) {
            justOpened = false;
            lastBeats = now;
            lastBeat = Clock::now();
        }
        const bool stalled = Clock::now() - lastBeat > std::chrono::seconds(3);
        const bool heard = dead.load(std::memory_order_acquire);
        if (!stalled && !heard && !JackClientOutlived(client)) return false;
        dead.store(true, std::memory_order_release);
        connected.store(false, std::memory_order_release);
        LogInfo("JACK: the server went away; " + options.clientName + " reconnects when it is back");
        hooks.lost();
        // Cycles that stopped without a word: the other clients of the process are taken for dead too,
        // and none is opened again before they are closed.
        if (stalled && !heard) TakeJackServerForGone();
        CloseJackClient(client);
        client = nullptr;
        nextTry = Clock::now();
        return true;
    }
};

JackConnection::JackConnection(JackConnectionOptions options, JackConnectionHooks hooks)
    : state(std::make_shared<State>(std::move(options), std::move(hooks))) {
    SilenceJack();
}

JackConnection::~JackConnection() {
    if (!state->started) return;
    state->stopping.store(true, std::memory_order_release);
    sem_post(&state->wake);
    std::unique_lock lock(state->doneMutex);
    // A client whose server died just then is closed once the library is done with it: a few seconds.
    if (!state->doneSignal.wait_for(lock, std::chrono::seconds(8), [&] { return state->done; }))
        LogError("JACK: the client " + state->options.clientName +
                 " did not close within 8 s (the library hangs in it?); it is left behind");
}

bool JackConnection::Start(bool tryHere) {
    const bool first = tryHere && state->TryOpen() == State::Opened::Yes;
    if (!tryHere) state->tryAtOnce = true;
    state->started = true;
    // The keeper owns a share of the state: should it hang in the library at the end, it is left
    // behind with everything it reads still alive.
    std::thread([s = state] { s->Run(); }).detach();
    return first;
}

void JackConnection::Beat() {
    state->beats.fetch_add(1, std::memory_order_relaxed);
}

void JackConnection::Wake() {
    sem_post(&state->wake);
}

bool JackConnection::Connected() const {
    return state->connected.load(std::memory_order_acquire);
}

namespace {

// How far the steady clock is ahead of JACK's, in nanoseconds, from readings of both taken together: a
// reading interrupted between its halves (a thread preempted) is taken again.
long long SteadyAheadOfJackNs() {
    long long best = 0;
    long long bestSpread = -1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const auto before = std::chrono::steady_clock::now();
        const jack_time_t jackNow = jack_get_time();
        const auto after = std::chrono::steady_clock::now();
        const long long spread = std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count();
        if (bestSpread < 0 || spread < bestSpread) {
            const long long middle = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         (before + (after - before) / 2).time_since_epoch())
                                         .count();
            best = middle - static_cast<long long>(jackNow) * 1000;
            bestSpread = spread;
        }
        if (spread < 20000) break;
    }
    return best;
}

}  // namespace

std::chrono::steady_clock::time_point SteadyFromJack(jack_time_t jackUs) {
    return std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(static_cast<long long>(jackUs) * 1000 + SteadyAheadOfJackNs()));
}

jack_time_t JackFromSteady(std::chrono::steady_clock::time_point steady) {
    const long long ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(steady.time_since_epoch()).count() -
        SteadyAheadOfJackNs();
    // To the nearest microsecond: the way back from a moment SteadyFromJack made is then exact.
    return static_cast<jack_time_t>((ns + 500) / 1000);
}

}  // namespace engine
