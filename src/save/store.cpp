#include "store.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "save_keeper.hpp"

namespace eng {

namespace {

using MessageFunction = std::function<void(const std::string& text, const std::string& title)>;

// Where the save's messages go, and where those that no longer hold are taken back.
struct Messages {
    MessageFunction show, withdraw;
};

Messages& messages() {
    static Messages given;
    return given;
}

// The game's work kept along with the save.
Store::KeptAlong& keptAlong() {
    static Store::KeptAlong work;
    return work;
}

}  // namespace

// The game's thread reads and writes `values` and hands whole steps of changes over; the save's thread takes
// them and does all that touches the disk, in order, through the keeper. What they share is under `mutex`,
// which neither holds while it waits for anything else.
struct Store::Impl {
    using Changes = SaveKeeper::Changes;

    std::shared_ptr<const SaveClock> clock;
    std::unique_ptr<SaveKeeper> keeper;  // the save's thread's, once the store is open
    bool canSave = false;

    std::mutex mutex;
    std::condition_variable toSave;    // work for the save's thread
    std::condition_variable fromSave;  // the save's thread has done a round
    Entries values;                    // what the game reads: the save with every change of the game's
    Changes step;                      // written since the game's last commit
    Changes handed;                    // whole steps handed to the save's thread and not yet taken
    int commits = 0;                   // the game's commits since the save's thread last took its changes
    uint64_t durableAsked = 0, durableDone = 0;  // tickets of commits that the game waits for
    bool durableSaved = false;                   // what the last of them gave
    bool quitAsked = false, flushAsked = false, stop = false;
    // While the quit's message shows: another try asked for, and whether the last one finished the save;
    // and how many of the quit's tries have finished it so far.
    bool quitRetryAsked = false, quitFinished = false;
    uint64_t quitFinishes = 0;
    bool working = false;           // the save's thread is in a round
    SaveKeeper::NotSaved notSaved;  // why the last round did not save everything
    // A message of the save's; `untilSaved`: it says that the game cannot save, which no longer holds once
    // it has saved.
    struct Told {
        std::string text, title;
        bool untilSaved = false;
    };
    std::vector<Told> told;  // messages for the game's thread
    // Those of them shown that say the game cannot save, for the game's thread to take back once the quit's
    // save is finished; and whether the quit's own, which says why, is among them.
    std::vector<Told> failuresShown;
    bool whyNotSavedShown = false;
    // The work kept along with the save, on the game's thread: when it next runs, and at quit what it could
    // not keep (empty once kept) and the message that says so, while it stands.
    SaveClock::Clock::time_point keptDue;
    std::string notKept;
    std::optional<Told> notKeptShown;
    uint64_t keptLookedAfter = 0;  // how many finishes of the save's had been read as the kept work last ran
    std::thread thread;
    bool ownThread = false;  // where no thread can be had, the rounds run on the game's thread

    ~Impl() { stopThread(); }

    SaveKeeper::Callbacks callbacks() {
        return {[this](const std::string& text, const std::string& title, bool untilSaved) {
                    std::lock_guard<std::mutex> hold(mutex);
                    told.push_back({text, title, untilSaved});
                    // A message that the game cannot save undoes the quit's finish as it is told, with its
                    // why: never shown and taken back at once by a quit that has yet to hear of the round.
                    if (untilSaved) {
                        quitFinished = false;
                        notSaved = keeper->notSaved();
                    }
                },
                [this](const Entries& adopted) {
                    std::lock_guard<std::mutex> hold(mutex);
                    // The game's later changes stand over the file's entries.
                    for (const auto& [key, value] : adopted)
                        if (!step.contains(key) && !handed.contains(key)) values[key] = value;
                }};
    }

    void open(const std::filesystem::path& folder, std::shared_ptr<const SaveClock> given) {
        clock = given ? std::move(given) : std::make_shared<SaveClock>();
        keptDue = clock->now() + SaveKeeper::kLookEvery;
        keeper = std::make_unique<SaveKeeper>(folder, callbacks(), *clock);
        Entries read;
        try {
            canSave = keeper->open(read);
        } catch (const std::exception& error) {
            canSave = false;
            keeper->failed(error.what());
        }
        {
            std::lock_guard<std::mutex> hold(mutex);
            values = std::move(read);
        }
        showTold();
        if (!canSave) return;
        try {
            thread = std::thread([this] { run(); });
            ownThread = true;
        } catch (const std::system_error& error) {
            log("progress.db: the save has no thread of its own (%s); it is written between the game's steps",
                error.what());
        }
    }

    // The save's thread: a round for each handing over, each commit waited for and each look due, and a
    // last one that empties the journal into the file when the store closes. On a clock that a test moves,
    // what is due comes at the game's handing over.
    void run() {
        std::unique_lock<std::mutex> hold(mutex);
        auto asked = [this] {
            return stop || commits > 0 || durableAsked != durableDone || flushAsked || quitAsked ||
                   quitRetryAsked;
        };
        for (;;) {
            if (clock->real())
                toSave.wait_until(hold, keeper->nextDue(), asked);
            else
                toSave.wait(hold, asked);
            const bool last = stop;
            round(hold);
            if (last) return;
        }
    }

    // One round of the keeper's, on whichever thread runs it; `hold` is held before and after.
    void round(std::unique_lock<std::mutex>& hold) {
        Changes taken = std::exchange(handed, {});
        const uint64_t ticket = durableAsked;
        commits = 0;
        const bool durable = ticket != durableDone;
        const bool quit = std::exchange(quitAsked, false);
        const bool retry = std::exchange(quitRetryAsked, false) && !quit;
        const bool flush = std::exchange(flushAsked, false) || stop;
        working = true;
        hold.unlock();
        bool saved = false;
        guarded([&] {
            keeper->take(std::move(taken));
            if (quit || retry)
                saved = keeper->commitBeforeQuit(quit);
            else
                saved = keeper->commit(durable || flush);
        });
        hold.lock();
        notSaved = keeper->notSaved();
        // The quit's save is finished by its own try, and undone by any later round that fails. A try asked
        // while the one that finished it ran is answered by it: none runs again unasked, to meet a change
        // made after the finish before the save's own look does.
        if (quit || retry) {
            quitFinished = saved;
            if (saved) quitRetryAsked = false, ++quitFinishes;
        } else if (!saved) {
            quitFinished = false;
        }
        if (durable) durableDone = ticket, durableSaved = saved;
        fromSave.notify_all();
        // The journal's emptying (asked by a flush, or due) comes after the commit that the game waits for,
        // and only while no other waits to be done: never before one. The last round empties it whatever.
        if ((durableAsked == durableDone && !quitAsked) || stop) {
            hold.unlock();
            guarded([&] { flush ? keeper->emptyJournalNow() : keeper->emptyJournalWhenDue(); });
            hold.lock();
        }
        working = false;
        fromSave.notify_all();
    }

    // The keeper's work, on whichever thread: an error it did not foresee (no memory, say) is told, and the
    // next round tries again; it never ends the game.
    template <typename Work>
    void guarded(Work work) {
        try {
            work();
        } catch (const std::exception& error) {
            keeper->failed(error.what());
        } catch (...) {
            keeper->failed("an unknown error");
        }
    }

    // The last round: what the game wrote is handed over, and the journal emptied into the file.
    void stopThread() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> hold(mutex);
            for (auto& [key, value] : step) handed[key] = std::move(value);
            step.clear();
            stop = true;
        }
        toSave.notify_all();
        thread.join();
    }

    // What this step wrote goes to the save's thread as one; `ask` marks what the game then asks of it.
    template <typename Ask>
    void handOver(Ask ask) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            for (auto& [key, value] : step) handed[key] = std::move(value);
            step.clear();
            ++commits;
            ask();
        }
        if (ownThread) {
            toSave.notify_one();
        } else if (keeper) {
            std::unique_lock<std::mutex> hold(mutex);
            round(hold);
        }
        showTold();
    }

    // Waits for the save's thread to have done the rounds asked of it so far.
    template <typename Done>
    void waitFor(Done done) {
        {
            std::unique_lock<std::mutex> hold(mutex);
            fromSave.wait(hold, done);
        }
        showTold();
    }

    // A commit waited for: durable, or with `quit` the last one, waiting a moment for a held file.
    bool commitAndWait(bool quit) {
        if (!keeper) return false;
        uint64_t ticket = 0;
        handOver([&] {
            ticket = ++durableAsked;
            quitAsked = quitAsked || quit;
        });
        waitFor([&] { return durableDone >= ticket; });
        std::lock_guard<std::mutex> hold(mutex);
        return durableSaved;
    }

    // The save's messages are shown on the game's thread. With `then`: asked under the same hold as the
    // messages are taken, so that whatever a round told before it made `then` true is shown.
    bool showTold(const std::function<bool()>& then = {}) {
        std::vector<Told> shown;
        bool answer = false;
        {
            std::lock_guard<std::mutex> hold(mutex);
            shown.swap(told);
            if (then) answer = then();
        }
        for (const Told& message : shown) show(message);
        return answer;
    }

    void show(const Told& message) {
        if (message.untilSaved) failuresShown.push_back(message);
        if (messages().show)
            messages().show(message.text, message.title);
        else
            log("%s: %s", message.title.c_str(), message.text.c_str());
    }

    static void withdraw(const Told& message) {
        if (messages().withdraw) messages().withdraw(message.text, message.title);
    }

    // The quit's save is finished: no message that said the game cannot save holds any longer.
    void withdrawFailures() {
        for (const Told& message : std::exchange(failuresShown, {})) withdraw(message);
        whyNotSavedShown = false;
    }

    // Whether the work kept along with the save is due, at the pace of the save's looks; it is then next due
    // that much later.
    bool keptWorkDue() {
        if (!clock) return false;
        const auto now = clock->now();
        if (now < keptDue) return false;
        keptDue = now + SaveKeeper::kLookEvery;
        return true;
    }

    // How many of the quit's tries have finished the save so far.
    uint64_t finishesSoFar() {
        std::lock_guard<std::mutex> hold(mutex);
        return quitFinishes;
    }

    // At quit: the kept work's try, now or where it is due, after `finishes` of the save's were read.
    void tryKeptWork(bool now, uint64_t finishes) {
        if (now) keptDue = {};
        if (!keptWorkDue()) return;
        notKept = keptAlong().beforeQuit ? keptAlong().beforeQuit() : "";
        keptLookedAfter = finishes;
    }

    // At quit, once the save's answer is read (`saved`, after `finishes` of it): whether the quit may end.
    // The kept work is tried about once a second; and where the quit would end on an answer of its older
    // than the save's last finish (or the host ends it after this pass: `ending`), and that answer was
    // nothing, it is tried once more now, so that what was removed meanwhile (the star file, alone or with
    // the folder) is written again, or holds the quit with its message. Its message stands for as long as
    // what it answers.
    bool mayEndQuit(bool saved, uint64_t finishes, bool ending) {
        const bool older = keptLookedAfter != finishes;
        tryKeptWork(notKept.empty() && ((saved && older) || ending), finishes);
        tellNotKept();
        return saved && notKept.empty();
    }

    // At quit: the message of what the kept work could not keep stands for as long as that holds: taken back
    // once it is kept, and told again where it fails again.
    void tellNotKept() {
        if (notKeptShown && notKeptShown->text == notKept) return;
        if (notKeptShown) withdraw(*std::exchange(notKeptShown, std::nullopt));
        if (notKept.empty()) return;
        notKeptShown = Told{notKept, "Cannot save"};
        show(*notKeptShown);
    }

    // At quit: why the save is not finished, told so that it holds the quit until the save is.
    void tellWhyNotSaved() {
        whyNotSavedShown = true;
        SaveKeeper::NotSaved why;
        {
            std::lock_guard<std::mutex> hold(mutex);
            why = notSaved;
        }
        auto tell = [this](std::string text, const char* title) { show({std::move(text), title, true}); };
        const std::string meanwhile = " If it can be saved while this message is open, the game saves it";
        if (why.failure == Failure::Busy) {
            log("progress.db: the latest progress cannot be saved before the game closes: the file is held");
            tell(
                "Your latest progress is not saved: another program holds the save file. If it lets go while "
                "this message is open, the game saves it; closing the message quits without it.",
                "Cannot save");
        } else if (why.failure == Failure::Read) {
            log("progress.db: the save cannot be finished before the game closes: another program has it "
                "open");
            tell(std::string("A program that has your save open (a save viewer or a backup tool) keeps the "
                             "game from finishing it. Once that program lets go while this message is open, "
                             "the game finishes the save and closes. Closing the message quits now, ") +
                     (why.fileLacks
                          ? "with your latest progress only in progress.db-wal, beside progress.db: keep "
                            "the two files together, and close that program, then start and quit the game "
                            "once, before you copy or restore the save."
                          : "with all of it in progress.db; its journal, progress.db-wal, stays beside it "
                            "until that program closes: remove progress.db-wal and progress.db-shm before "
                            "you put a backup in progress.db's place."),
                 "Save not finished");
        } else if (why.lost) {
            log("progress.db: the latest progress cannot be saved before the game closes: %s",
                why.why.c_str());
            tell("Your latest progress is not saved (" + why.why + ")." + meanwhile +
                     "; closing the message quits without it.",
                 "Cannot save");
        } else {
            log("progress.db: the save cannot be finished before the game closes: %s", why.why.c_str());
            tell(
                "Your latest progress is in the save's journal, progress.db-wal, and cannot be put into "
                "progress.db (" +
                    why.why + ")." + meanwhile +
                    " and closes; closing the message quits with it there: keep the two files together.",
                "Save not finished");
        }
    }

    // A value that the key already holds changes nothing: it is not written again (so a save held by another
    // program keeps nothing back for it at quit).
    void set(const std::string& key, Value value) {
        std::lock_guard<std::mutex> hold(mutex);
        auto [it, added] = values.try_emplace(key, value);
        if (!added && it->second == value) return;
        it->second = value;
        step[key] = std::move(value);
    }

    // The key's value where it holds one of type T.
    template <typename T>
    std::optional<T> value(const std::string& key) {
        std::lock_guard<std::mutex> hold(mutex);
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        const T* held = std::get_if<T>(&it->second);
        return held ? std::optional<T>(*held) : std::nullopt;
    }
};

Store& Store::get() {
    static auto* store = new Store;
    return *store;
}

namespace {

std::shared_ptr<const SaveClock>& givenClock() {
    static std::shared_ptr<const SaveClock> clock;
    return clock;
}

}  // namespace

void Store::setMessages(MessageFunction show, MessageFunction withdraw) {
    messages() = {std::move(show), std::move(withdraw)};
}

void Store::keepAlong(KeptAlong work) {
    keptAlong() = std::move(work);
}

void Store::setClock(std::shared_ptr<const SaveClock> clock) {
    givenClock() = std::move(clock);
}

void Store::open(const std::filesystem::path& folder) {
    close();
    impl_ = std::make_unique<Impl>();
    impl_->open(folder, givenClock());
}

void Store::close() {
    if (!impl_) return;
    if (impl_->ownThread)
        impl_->stopThread();
    else
        flush();
    impl_->showTold();
    impl_.reset();
}

void Store::commit() {
    if (!impl_) return;
    impl_->handOver([] {});
    if (keptAlong().look && impl_->keptWorkDue()) keptAlong().look();
}

bool Store::commitNow() {
    return impl_ && impl_->commitAndWait(false);
}

void Store::flush() {
    if (impl_) impl_->handOver([this] { impl_->flushAsked = true; });
}

void Store::settle() {
    if (!impl_ || !impl_->ownThread) return;
    Impl& s = *impl_;
    s.waitFor([&s] {
        return !s.working && s.handed.empty() && s.commits == 0 && s.durableDone == s.durableAsked &&
               !s.flushAsked && !s.quitAsked && !s.quitRetryAsked;
    });
}

bool Store::canSave() const {
    return impl_ && impl_->canSave;
}

bool Store::saveBeforeQuit() {
    if (!impl_) return true;
    Impl& s = *impl_;
    s.tryKeptWork(true, s.finishesSoFar());
    const bool saved = s.commitAndWait(true);
    // A copy of the game that cannot save said so at its start, and changes no file.
    if (!s.canSave) return true;
    const bool mayEnd = s.mayEndQuit(saved, s.finishesSoFar(), false);
    if (saved)
        s.withdrawFailures();
    else
        s.tellWhyNotSaved();
    return mayEnd;
}

bool Store::finishBeforeQuit(bool ending) {
    if (!impl_ || !impl_->keeper || !impl_->canSave) return true;
    Impl& s = *impl_;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (!s.quitFinished) s.quitRetryAsked = true;
    }
    if (s.ownThread) {
        s.toSave.notify_one();
    } else {
        std::unique_lock<std::mutex> hold(s.mutex);
        s.round(hold);
    }
    // What the round that finished the save told (a file kept beside, say) is shown before the quit goes on.
    uint64_t finishes = 0;
    const bool saved = s.showTold([&s, &finishes] {
        finishes = s.quitFinishes;
        return s.quitFinished;
    });
    // A round that failed after the save was finished undid it: the quit is told why again.
    if (saved)
        s.withdrawFailures();
    else if (!s.whyNotSavedShown)
        s.tellWhyNotSaved();
    return s.mayEndQuit(saved, finishes, ending);
}

bool Store::getBool(const std::string& key, bool fallback) const {
    const std::optional<int64_t> i = impl_ ? impl_->value<int64_t>(key) : std::nullopt;
    return i ? *i != 0 : fallback;
}

int Store::getInt(const std::string& key, int fallback) const {
    const std::optional<int64_t> i = impl_ ? impl_->value<int64_t>(key) : std::nullopt;
    return i ? int(*i) : fallback;
}

float Store::getFloat(const std::string& key, float fallback) const {
    if (const std::optional<double> d = impl_ ? impl_->value<double>(key) : std::nullopt) return float(*d);
    // A number written as an integer.
    const std::optional<int64_t> i = impl_ ? impl_->value<int64_t>(key) : std::nullopt;
    return i ? float(*i) : fallback;
}

std::string Store::getString(const std::string& key, const std::string& fallback) const {
    const std::optional<std::string> text = impl_ ? impl_->value<std::string>(key) : std::nullopt;
    return text ? *text : fallback;
}

void Store::setBool(const std::string& key, bool value) {
    setInt(key, value ? 1 : 0);
}

void Store::setInt(const std::string& key, int value) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->set(key, int64_t(value));
}

void Store::setFloat(const std::string& key, float value) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->set(key, double(value));
}

void Store::setString(const std::string& key, const std::string& value) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->set(key, value);
}

}  // namespace eng
