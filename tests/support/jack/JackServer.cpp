#include "tests/support/jack/JackServer.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/jack/JackConnection.h"

namespace jacktest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void Quiet(const char*) {}

// Six of JACK's eight places, so a user's own server still finds one.
constexpr int kNames = 6;

std::filesystem::path LockFolder() {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error) / "pulvano-jack-test-names";
    std::filesystem::create_directories(folder, error);
    return folder;
}

// A lock file held by this process while it lives (or until Release).
class FileLock {
public:
    // Tries for up to `wait` (once when zero); whoever holds it cannot keep a test waiting for ever.
    FileLock(const std::filesystem::path& file, std::chrono::milliseconds wait) {
        fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return;
        for (auto deadline = Clock::now() + wait; flock(fd, LOCK_EX | LOCK_NB) != 0;
             std::this_thread::sleep_for(20ms)) {
            if (Clock::now() >= deadline) {
                Release();
                return;
            }
        }
    }
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd >= 0; }
    int Take() { return std::exchange(fd, -1); }
    void Release() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

private:
    int fd = -1;
};

// Whether any JACK server runs on the machine, this user's or another's, ours or not.
bool AnyJackServerRuns() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        if (std::getline(comm, command) && (command == "jackd" || command == "jackdbus")) return true;
    }
    return false;
}

}  // namespace

JackServer::JackServer(std::filesystem::path logPath, int period) : log(std::move(logPath)), period(period) {
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    if (!ClaimName()) {
        why = "every JACK test server name stayed in use by other tests for 120 s";
        return;
    }
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    Start();
}

JackServer::~JackServer() {
    Stop();
    if (nameLock >= 0) close(nameLock);
}

bool JackServer::ClaimName() {
    const auto folder = LockFolder();
    for (auto deadline = Clock::now() + 120s; Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
        for (int i = 0; i < kNames; ++i) {
            FileLock lock(folder / ("name-" + std::to_string(i)), 0ms);
            if (!lock.Held()) continue;
            nameLock = lock.Take();
            name = "pulvano-test-" + std::to_string(i);
            return true;
        }
    }
    return false;
}

bool JackServer::Start() {
    if (nameLock < 0) return false;
    // JACK keeps a few servers a machine: while other servers hold every place, this one waits.
    for (auto deadline = Clock::now() + 60s;; std::this_thread::sleep_for(250ms)) {
        {
            // One test server starts at a time, so the registry is never cleared under one starting.
            // Held at most while a server comes up (20 s); a start that finds it held longer goes on without.
            FileLock starting(LockFolder() / "starting", 30s);
            if (StartOnce()) return true;
            std::ifstream text(log);
            const std::string said((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
            // Every place taken and no server running at all: the places are held by servers that were
            // killed under other names, and only a new registry frees them.
            if (starting.Held() && said.find("Too many servers") != std::string::npos &&
                !AnyJackServerRuns()) {
                std::error_code error;
                std::filesystem::remove("/dev/shm/jack-shm-registry", error);
            }
        }
        std::ifstream text(log);
        const std::string said((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
        if (realtime && said.find("Too many servers") == std::string::npos) {
            realtime = false;
            continue;
        }
        if (said.find("Too many servers") == std::string::npos || Clock::now() >= deadline) return false;
        std::filesystem::resize_file(log, 0);
    }
}

bool JackServer::StartOnce() {
    if (pid > 0) return true;
    why.clear();
    const std::string logText = log.string();
    const std::string periodText = std::to_string(period);
    // Real-time scheduling where the system grants it (a loaded machine then misses far fewer cycles);
    // where it does not, the server runs without.
    std::vector<std::string> args = {
        "jackd",   realtime ? "--realtime" : "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p",
        periodText};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = open(logText.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // Only what is safe between fork and exec in a process with threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execvp("jackd", argv.data());
        _exit(127);
    }
    if (out >= 0) close(out);
    if (pid < 0) {
        pid = 0;
        why = "cannot fork for jackd: " + std::string(strerror(errno));
        return false;
    }
    // Ready once a client can connect; a loaded machine is given plenty of time.
    for (auto deadline = Clock::now() + 20s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        // Through the process's gate: never tried beside a dead client of the process still open.
        if (jack_client_t* probe = engine::OpenJackClient("pulvano-test-probe", nullptr, nullptr)) {
            engine::CloseJackClient(probe);
            return true;
        }
        int wstatus = 0;
        if (waitpid(pid, &wstatus, WNOHANG) == pid) {
            pid = 0;
            why = "jackd cannot be started or exited at once (Debian's jackd2 has it; see " + logText + ")";
            return false;
        }
    }
    why = "jackd did not accept clients within 20 s (see " + logText + ")";
    Stop();
    return false;
}

void JackServer::Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int wstatus = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid, &wstatus, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(50ms);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
    }
    pid = 0;
}

}  // namespace jacktest
