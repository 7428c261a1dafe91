// pulvano-services: the reference services server. Serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "server/ServerOptions.h"
#include "server/ServicesServer.h"

int main(int argc, char** argv) {
    using namespace services_server;
    auto options = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "pulvano-services: %s\n", options.ErrorText().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(ServerHelp(), stdout);
        return 0;
    }

    // The stop signals are taken by one thread that ends the server, so no handler runs inside the engine.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    auto server = ServicesServer::Create(options->config);
    if (!server) {
        std::fprintf(stderr, "pulvano-services: %s\n", server.ErrorText().c_str());
        return 1;
    }
    auto port = server.Value()->Bind(options->host, options->port);
    if (!port) {
        std::fprintf(stderr, "pulvano-services: %s\n", port.ErrorText().c_str());
        return 1;
    }
    // An IPv6 address is written in brackets, as an address of it is.
    const std::string shown =
        options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
    std::printf("pulvano-services listening on http://%s:%d (data in %s)\n", shown.c_str(), port.Value(),
                options->config.data.c_str());
    std::fflush(stdout);

    ServicesServer& running = *server.Value();
    std::thread stopper([&running, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        running.Stop();
    });
    running.Serve();
    // Serve ended on its own (the socket failed): wake the stopper so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
