// One client of a JACK server, kept alive across the server's restarts: a keeper thread opens the client
// (never starting a server itself), lets its owner register ports and callbacks, activates it, and wakes
// its owner's service on demand and every `idle`. When the server goes away the owner hears of it once,
// and the keeper closes the dead client, as the library asks (from a thread of its own, never from the
// library's), before a fresh client is tried every `retry` until the server is back.
//
// Threads: made and destroyed on one thread (the owner's); the hooks run on the keeper thread (or in Start),
// never after the destructor has begun. Wake may be called from any thread, a real-time one included.
#pragma once

#include <jack/jack.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// Every JACK client of the process, the app's and any other, is opened and closed through these two, one
// at a time; and once any of them has heard that the server died (or was taken for dead), none is opened
// until every client opened before that word has been closed. The library cannot bear a client opened,
// or even tried, beside a dead one still open: closing the dead one afterwards crashes, and its threads
// can hold the library's lock for good, so that every later open in the process waits for ever.
//
// Opens a client of the server JACK_DEFAULT_SERVER names, never starting one; `shutdown(arg)` is called
// on a thread of the library when the server shuts the client down (async-signal-safe work only).
// nullptr when no server answered, or, with `waiting` set, while a dead client of the process is still
// open (its owner closes it soon: try again). Any thread but the library's.
jack_client_t* OpenJackClient(const std::string& name, void (*shutdown)(void* arg), void* arg,
                              bool* waiting = nullptr);
// Closes a client from OpenJackClient (the library deactivates it first), its server alive or dead. Any
// thread but the library's.
void CloseJackClient(jack_client_t* client);
// Whether the server went away (by any client's word) since `client` was opened.
bool JackClientOutlived(jack_client_t* client);
// Takes the server for gone without its word (its cycles stopped): every client of the process is then
// outlived.
void TakeJackServerForGone();

struct JackConnectionHooks {
    // A client just opened, not yet active: registers its ports and callbacks. False gives the client up
    // (it is closed) and tries again after `retry`.
    std::function<bool(jack_client_t*)> prepare;
    // The client has been activated: connect its ports.
    std::function<void(jack_client_t*)> activated;
    // The server went away: the client is dead and is closed once this returns (its process callback
    // may be called until then).
    std::function<void()> lost;
    // No server answered (the first failed try, and the first after each loss). May be empty.
    std::function<void()> absent;
    // After every wake, and every `idle`, while the client is up.
    std::function<void(jack_client_t*)> service;
};

struct JackConnectionOptions {
    std::string clientName = "Pulvano";
    std::chrono::milliseconds retry{250};  // between attempts while there is no server
    std::chrono::milliseconds idle{1000};  // between services when nothing wakes the keeper
};

class JackConnection {
public:
    JackConnection(JackConnectionOptions options, JackConnectionHooks hooks);
    // Stops the keeper, which closes its client. A keeper stuck inside the library (a server that hangs
    // without dying) is waited for 8 s and then left behind, detached.
    ~JackConnection();
    JackConnection(const JackConnection&) = delete;
    JackConnection& operator=(const JackConnection&) = delete;

    // Starts the keeper, which connects and tries again while there is no server. With `tryHere` the first
    // try is made here, on the calling thread (its hooks too), and the result tells whether it connected.
    bool Start(bool tryHere = true);
    // Wakes the keeper to run the service soon. Any thread (lock-free: a semaphore post).
    void Wake();
    // Called by the owner's process callback every cycle (lock-free): a client whose cycles stop for three
    // seconds is taken for dead too, for the library does not tell every client that its server died.
    void Beat();
    // Whether a client is up now. Any thread.
    bool Connected() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

// JACK's clock (microseconds) and the steady clock tick apart (JACK reads the raw monotonic clock): the
// moment that JACK calls `jackUs` on the steady clock, from two readings taken now. A client must be open.
// Any thread, the real-time one included.
std::chrono::steady_clock::time_point SteadyFromJack(jack_time_t jackUs);
// The other way: the moment `steady` on JACK's clock.
jack_time_t JackFromSteady(std::chrono::steady_clock::time_point steady);

}  // namespace engine
