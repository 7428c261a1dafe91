// A JACK server on the dummy backend for one test, under a name of its own, so that parallel tests and a
// user's own server never meet it; its clients find it through JACK_DEFAULT_SERVER, which the constructor
// sets. The server is killed when the object goes, and also if the test process dies first (it is started
// with the parent's death as its end).
//
// JACK keeps at most eight servers a machine in a registry in shared memory, and an entry is reclaimed
// only by a server of the same name: a test server killed with its test would hold its place for good if
// every test took a new name. So a test takes one of a few fixed names, each held by a lock file while it
// is in use, and a server started later under that name takes the dead one's place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace jacktest {

class JackServer {
public:
    // Starts it at 48 kHz with `period` frames, in real time where the system allows; Why() says what
    // failed.
    JackServer(std::filesystem::path log, int period = 256);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Empty while it runs (or was stopped on purpose); otherwise why it is not running.
    const std::string& Why() const { return why; }
    const std::string& Name() const { return name; }
    int Period() const { return period; }

    // Ends the server (TERM, then KILL after 5 s) and waits for it.
    void Stop();
    // Starts it again under the same name; true once it accepts clients.
    bool Start();

private:
    bool StartOnce();
    // Takes a free name of the few test servers have, waiting while parallel tests hold them all.
    bool ClaimName();

    std::filesystem::path log;
    int period;
    std::string name;
    std::string why;
    bool realtime = true;  // until the system refuses it once
    pid_t pid = 0;
    int nameLock = -1;  // the lock file that keeps `name` this test's while it lives
};

}  // namespace jacktest
