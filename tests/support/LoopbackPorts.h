// Loopback sockets for tests and benchmarks: a port where nothing answers, and a listener on a port
// the kernel picks, for servers that misbehave on purpose (holding connections, a full backlog).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// A TCP socket bound to a loopback port the kernel picks, and that port's address; -1 when none.
inline int BoundLoopbackSocket(sockaddr_in& address) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A loopback port that refuses connections. Its socket stays bound, never listening, until the process
// ends: no server of a test running beside this one, nor an outgoing connection, can be given the port,
// which would turn "nothing listens" into a held or answered request. 0 when no port can be had.
inline int ClosedLoopbackPort() {
    sockaddr_in address;
    return BoundLoopbackSocket(address) < 0 ? 0 : ntohs(address.sin_port);
}

// A socket listening on a loopback port, with at most `backlog` connections waiting to be accepted.
// The owner accepts (or not) and closes `fd`; fd is -1 and port 0 when no port can be had.
struct LoopbackListener {
    int fd = -1;
    int port = 0;
    sockaddr_in address{};
};

inline LoopbackListener ListenOnLoopback(int backlog) {
    LoopbackListener listener;
    listener.fd = BoundLoopbackSocket(listener.address);
    if (listener.fd < 0) return listener;
    if (::listen(listener.fd, backlog) != 0) {
        ::close(listener.fd);
        listener.fd = -1;
        return listener;
    }
    listener.port = ntohs(listener.address.sin_port);
    return listener;
}

}  // namespace testsupport
