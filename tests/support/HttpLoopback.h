// Test servers on loopback: a cpp-httplib server bound to a port the kernel picks and served from a
// thread of its own.
#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace testsupport {

// Binds `http` to a loopback port and starts serving it on `thread`; returns the port (0 when none could
// be had) once the server listens. Binding also listens, so requests made before the thread serves them
// wait in the backlog; but httplib's stop does nothing before its listening loop has begun, so a server
// stopped that early would never end, and it is handed back only once the loop runs (waited for up to
// ten seconds). The thread is started even when binding failed, so the owner always joins it.
inline int ServeOnLoopback(httplib::Server& http, std::thread& thread) {
    const int port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([&http] { http.listen_after_bind(); });
    if (port <= 0) return 0;
    for (int i = 0; i < 10000 && !http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

}  // namespace testsupport
