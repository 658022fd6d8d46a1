#include "save_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

namespace eng {

namespace {

// File times come from a clock that moves in ticks of up to 10 ms; twice that is taken as one.
constexpr int64_t kClockTickNs = 20'000'000;

int64_t nanoseconds(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t wallClockNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Nothing where the file cannot be read (a mode that lets no one read it, say).
std::optional<std::string> bytesOf(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string why;
    std::optional<std::string> bytes = readWhole(why, [fd](char* into, int n, int64_t, std::string& why) {
        int64_t done = 0;
        while (done < n) {
            const ssize_t got = ::read(fd, into + done, size_t(n - done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                why = std::strerror(errno);
                return int64_t(-1);
            }
            if (got == 0) break;  // the end of the file
            done += got;
        }
        return done;
    });
    ::close(fd);
    return bytes;
}

}  // namespace

std::optional<std::string> readWhole(
    std::string& why, const std::function<int64_t(char*, int, int64_t, std::string&)>& readAt) {
    constexpr int kPiece = 1 << 20;
    std::string bytes;
    for (size_t at = 0;;) {
        try {
            bytes.resize(at + kPiece);
        } catch (const std::exception&) {
            why = "no memory to read the file";
            return std::nullopt;
        }
        const int64_t got = readAt(bytes.data() + at, kPiece, int64_t(at), why);
        if (got < 0) return std::nullopt;
        at += size_t(got);
        if (got < kPiece) {
            bytes.resize(at);
            return bytes;
        }
    }
}

std::filesystem::path SaveStamp::named(const std::filesystem::path& save, std::string_view end) {
    return save.string() + std::string(end);
}

std::optional<std::string> SaveStamp::Own::bytes(const std::filesystem::path& path, const FileStamp& at,
                                                 bool journal) const {
    if (journal ? hasJournal(at) : hasSave(at)) return journal ? readJournal() : readSave();
    return bytesOf(path);
}

FileStamp FileStamp::of(const std::filesystem::path& path, int* error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (error) *error = errno;
        return {};
    }
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

SaveStamp SaveStamp::take(const std::filesystem::path& save) {
    SaveStamp stamp;
    stamp.takenNs = wallClockNs();
    stamp.bytes = bytesOf(save).value_or("");
    stamp.file = FileStamp::of(save);
    stamp.journal = FileStamp::of(named(save, kJournal));
    stamp.rollback = FileStamp::of(named(save, kRollback));
    return stamp;
}

SaveStamp SaveStamp::takeOwn(const std::filesystem::path& save, const SaveStamp& before, const Own& own) {
    SaveStamp stamp = before;
    if (own.written) stamp.bytes = *own.written;
    const FileStamp file = FileStamp::of(save);
    if (own.hasSave(file)) {
        if (file == before.file && stamp.bytes == before.bytes) {
            stamp.file = file;
        } else {
            // The clock is read before the bytes: a write after the read within a tick of it is then not
            // trusted to show in the times.
            const int64_t takenNs = wallClockNs();
            const std::optional<std::string> bytes = own.bytes(save, file, false);
            if (bytes && FileStamp::of(save) == file && (!own.written || *bytes == *own.written)) {
                stamp.file = file;
                stamp.bytes = *bytes;
                stamp.takenNs = takenNs;
            }
        }
    }
    const FileStamp journal = FileStamp::of(named(save, kJournal));
    if (own.isJournal && own.isJournal(journal)) stamp.journal = journal;
    stamp.rollback = FileStamp::of(named(save, kRollback));
    return stamp;
}

bool SaveStamp::trusted() const {
    return !file || file.changedNs + kClockTickNs < takenNs;
}

SaveLook SaveLook::at(const std::filesystem::path& save, const SaveStamp& gameLeft, bool othersCommitted,
                      const SaveStamp::Own& own) {
    SaveLook look;
    SaveStamp& found = look.found;
    // No file at the name is a file gone only where the folder says so.
    auto missing = [&look] {
        look.state = look.error == ENOENT ? State::Gone : State::Unreachable;
        return look;
    };
    found.file = FileStamp::of(save, &look.error);
    if (!found.file) return missing();
    // The save's bytes are read again wherever its stamp changed, or could have changed unseen.
    if (found.file == gameLeft.file && gameLeft.trusted()) {
        found.bytes = gameLeft.bytes;
        found.takenNs = gameLeft.takenNs;
    } else if (found.file.sameFile(gameLeft.file)) {
        found.takenNs = wallClockNs();
        const std::optional<std::string> bytes = own.bytes(save, found.file, false);
        found.file = FileStamp::of(save, &look.error);
        if (!found.file) return missing();  // deleted while it was read, say
        // Bytes that cannot be read are taken as they were where the file was not written since.
        found.bytes = bytes ? *bytes : found.file.sameBytes(gameLeft.file) ? gameLeft.bytes : std::string();
    }
    found.journal = FileStamp::of(SaveStamp::named(save, SaveStamp::kJournal));
    found.rollback = FileStamp::of(SaveStamp::named(save, SaveStamp::kRollback));
    const bool inPlace = found.file.sameFile(gameLeft.file);
    look.gamesFile = inPlace && found.bytes == gameLeft.bytes;
    const bool gamesJournal = found.journal && found.journal.sameBytes(gameLeft.journal) && !othersCommitted;
    if (look.gamesFile && gameLeft.journal && !found.journal && !found.rollback) {
        look.state = State::JournalGone;
        return look;
    }
    // The journal goes with the game's own file, as SQLite reads them; with one written in place where the
    // journal was written too (a pair copied over the game's, an editor's commit); and with another file
    // moved in, unless it is the game's journal, as the game left it or with another program's commits to
    // the game's save in it.
    bool journalGoes = look.gamesFile || (inPlace && !gamesJournal);
    if (!inPlace)
        journalGoes = !found.journal.sameFile(gameLeft.journal) || (!gamesJournal && !othersCommitted);
    if (found.journal && journalGoes) look.journals.emplace_back(SaveStamp::kJournal);
    if (found.rollback) look.journals.emplace_back(SaveStamp::kRollback);
    const bool journalAsLeft = gamesJournal || (!found.journal && !gameLeft.journal);
    look.state = look.gamesFile && journalAsLeft && !found.rollback ? State::Unchanged : State::Changed;
    return look;
}

}  // namespace eng
