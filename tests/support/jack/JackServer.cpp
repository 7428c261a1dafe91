#include "tests/support/jack/JackServer.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace jacktest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void Quiet(const char*) {}

}  // namespace

JackServer::JackServer(std::filesystem::path logPath, int period) : log(std::move(logPath)), period(period) {
    static std::atomic<int> count{0};
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    name = "pulvano-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    Start();
}

JackServer::~JackServer() {
    Stop();
}

bool JackServer::Start() {
    // JACK keeps a few servers a machine: while other tests' servers hold every place, this one waits.
    for (auto deadline = Clock::now() + 60s;; std::this_thread::sleep_for(250ms)) {
        if (StartOnce()) return true;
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
        jack_status_t status;
        if (jack_client_t* probe = jack_client_open("pulvano-test-probe", JackNoStartServer, &status)) {
            jack_client_close(probe);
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
