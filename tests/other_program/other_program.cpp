// Another program on a save file, in a process of its own: other_program FILE SQL opens FILE with SQLite (a
// path, or a URI such as file:progress.db?mode=ro for a reader that never writes), runs SQL and closes it
// again, as a save editor or a backup tool would. A forked copy of the test would not
// do: it inherits what the test's SQLite knows of the file's other connections.
//
// other_program FILE SQL hold keeps the connection open after SQL, and with it whatever SQL left open (after
// "BEGIN IMMEDIATE", the file's write lock), as a backup tool does while it copies the file. It waits up to
// 5 s for a lock that the game holds for a moment. Once SQL has run it prints "holding" on its standard
// output; it lets go (closes the connection, which takes back an open transaction) when its standard input
// closes or it gets SIGTERM or SIGINT.

#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

void ignore(int) {}

// Until standard input ends (its writer closes it) or SIGTERM or SIGINT comes. The signals are blocked but
// while poll waits, so one that comes at any moment ends the wait.
void waitToLetGo() {
    sigset_t stops, waiting;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);
    struct sigaction action {};
    action.sa_handler = ignore;  // caught, so that poll returns rather than the process ending at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&input, 1, nullptr, &waiting) < 0) {
            if (errno == EINTR) return;  // a signal
            continue;
        }
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool hold = argc == 4 && std::strcmp(argv[3], "hold") == 0;
    if (argc != 3 && !hold) {
        std::fprintf(stderr, "usage: %s FILE SQL [hold]\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK && hold) sqlite3_busy_timeout(db, 5000);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, argv[2], nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) std::fprintf(stderr, "other_program: %s\n", sqlite3_errmsg(db));
    if (rc == SQLITE_OK && hold) {
        std::printf("holding\n");
        std::fflush(stdout);
        waitToLetGo();
    }
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
