// Another program on a save file, in a process of its own: other_program FILE SQL opens FILE with SQLite,
// runs SQL and closes it again, as a save editor or a backup tool would. A forked copy of the test would not
// do: it inherits what the test's SQLite knows of the file's other connections.

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE SQL\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open(argv[1], &db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, argv[2], nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) std::fprintf(stderr, "other_program: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
