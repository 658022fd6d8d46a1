// The desktop host's loop around the tests' game: Enter held from before a message, or on as the focus goes
// and comes, does not close it; a
// message holds the game from the step that opens it, and its first step after the message has no time made
// up; at quit, an open message is read before the window goes; what the game writes as it goes to the
// background is on the disk before the host goes on.

#include <algorithm>

#include "engine/director.hpp"
#include "harness/faulty_disk.hpp"
#include "host_game.hpp"
#include "platform/desktop/window_message_box.hpp"
#include "save/store.hpp"

namespace host_test {
namespace {

// ---- Time under a message -------------------------------------------------------------------------------

// A message held for a while, three times over. No step runs while it is open, and once it is closed the
// game goes on where it stood: the steps after the close never run ahead of the real time since, which the
// time held, made up, would do at once (five steps in the first turn, as many as one turn may run). The
// close comes late in one of the host's waits for events, each of which is time that no step ran.
TEST_F(DesktopHostTest, AMessageHoldsTheGameAndNoTimeIsMadeUpOnceItIsClosed) {
    struct Hold {
        std::size_t stepsAtMessage = 0, stepsAtClose = 0;
        double closed = 0;  // when Enter was given, seconds on SDL's counter
    };
    std::vector<Hold> holds;
    Player player;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        for (int i = 0; i < 3; ++i) {
            if (!player.showMessage()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // A key that does nothing wakes the host, which draws the message again and waits anew; Enter
            // comes 70 ms into that wait.
            int frames = 0;
            {
                std::lock_guard lock(seen->mutex);
                frames = seen->framesUnderMessage;
            }
            Player::key(SDL_KEYDOWN, SDLK_x);
            if (!player.waitFor("a frame", [&](Seen& s) { return s.framesUnderMessage > frames; })) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(70));
            Hold hold;
            {
                std::lock_guard lock(seen->mutex);
                hold.stepsAtMessage = seen->stepsAtMessage;
                hold.stepsAtClose = seen->steps.size();
                hold.closed = now();
            }
            Player::key(SDL_KEYDOWN, SDLK_RETURN);
            holds.push_back(hold);
            if (!player.waitSteps(12)) return;
            Player::key(SDL_KEYUP, SDLK_x);
            Player::key(SDL_KEYUP, SDLK_RETURN);
        }
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    ASSERT_EQ(holds.size(), 3u);
    for (const Hold& hold : holds) {
        SCOPED_TRACE("the message shown at step " + std::to_string(hold.stepsAtMessage));
        EXPECT_EQ(hold.stepsAtClose, hold.stepsAtMessage) << "steps ran under the message";
        ASSERT_GE(recorded.steps.size(), hold.stepsAtClose + 12);
        for (std::size_t n = 1; n <= 12; ++n) {
            // The n-th step after the close: at most one step of time still owed from before the message,
            // and one more for the step in hand.
            const double since = recorded.steps[hold.stepsAtClose + n - 1] - hold.closed;
            EXPECT_LE(double(n), since / eng::Director::kStep + 2)
                << "step " << n << " after the close ran " << since * 1000 << " ms after it";
        }
    }
}

// ---- Enter held when a message opens --------------------------------------------------------------------

// Enter held down from before the message, repeating on its own under it, does not close it: a click beside
// the message's OK then goes to the message box, and only Enter pressed anew closes the message. The click on
// the button after that is the player's, and the only one that reaches the scene.
struct EnterHeldTest : DesktopHostTest, ::testing::WithParamInterface<SDL_Keycode> {};

TEST_P(EnterHeldTest, ClosesNoMessageThatOpensMeanwhileAndOnlyAFreshPressDoes) {
    const SDL_Keycode enter = GetParam();
    Player player;
    std::size_t stepsAtMessage = 0, stepsAtFreshPress = 0;
    auto click = [](eng::Vec2 at) {
        Player::mouse(SDL_MOUSEBUTTONDOWN, at);
        Player::mouse(SDL_MOUSEBUTTONUP, at);
    };
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        Player::key(SDL_KEYDOWN, enter);
        if (!player.showMessage()) return;
        for (int i = 0; i < 5; ++i) Player::key(SDL_KEYDOWN, enter, true);
        click(kField);
        Player::key(SDL_KEYUP, enter);
        if (!player.handledUnderMessage()) return;
        {
            std::lock_guard lock(seen->mutex);
            stepsAtMessage = seen->stepsAtMessage;
            stepsAtFreshPress = seen->steps.size();
        }
        Player::key(SDL_KEYDOWN, enter);
        Player::key(SDL_KEYUP, enter);
        if (!player.waitSteps(3)) return;
        click(kButtonMiddle);
        player.waitFor("the click",
                       [](Seen& s) { return !s.scene.empty() && s.scene.back() == "activated"; });
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_EQ(stepsAtFreshPress, stepsAtMessage) << "steps ran before Enter was pressed anew";
    EXPECT_EQ(recorded.scene, (std::vector<std::string>{"pressed look", "released look", "activated"}));
}

// Enter, or a click where the message's OK comes, given in the very step that shows the message, just before
// it, and handled only once it is open: no answer to a message the player had not seen. The message stays
// until it is answered anew.
TEST_F(DesktopHostTest, APressGivenJustBeforeTheMessageOpensClosesNothing) {
    Player player;
    std::size_t stepsAtMessage = 0, stepsAfterThePresses = 0;
    {
        std::lock_guard lock(seen->mutex);
        seen->beforeMessage = [] {
            Player::key(SDL_KEYDOWN, SDLK_RETURN);
            Player::key(SDL_KEYUP, SDLK_RETURN);
            Player::mouse(SDL_MOUSEBUTTONDOWN, kButtonMiddle);  // the message's OK is over the button
            Player::mouse(SDL_MOUSEBUTTONUP, kButtonMiddle);
        };
    }
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3) || !player.showMessage() || !player.handledUnderMessage()) return;
        {
            std::lock_guard lock(seen->mutex);
            seen->beforeMessage = nullptr;
            stepsAtMessage = seen->stepsAtMessage;
            stepsAfterThePresses = seen->steps.size();
        }
        Player::closeMessage();
        if (!player.waitSteps(3)) return;
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_EQ(stepsAfterThePresses, stepsAtMessage) << "a press given before the message showed closed it";
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterHeldTest, ::testing::Values(SDLK_RETURN, SDLK_KP_ENTER),
                         [](const auto& info) {
                             return info.param == SDLK_RETURN ? "Return" : "KeypadEnter";
                         });

// ---- Enter held as the focus goes and comes ------------------------------------------------------------

// Enter held on under a message as the window loses the focus and gets it back: SDL lets go of the key as the
// focus goes, and takes the X server's next word of it, the key's repeat, for a press anew. That closes no
// message, nor does a key held down in another window as the focus comes; once the key is let go, a fresh
// press does. One let go of in another window meanwhile is up as the focus comes: its next press is fresh.
struct FocusCase {
    const char* name;
    bool pressedInTheWindow;   // else while the focus was away
    bool heldAsTheFocusComes;  // else let go of while it was away
};
const FocusCase kFocusCases[] = {
    {"HeldAsTheFocusGoesAndComes", true, true},
    {"PressedInAnotherWindow", false, true},
    {"LetGoInAnotherWindow", true, false},
};

struct EnterAcrossTheFocusTest : DesktopHostTest,
                                 ::testing::WithParamInterface<std::tuple<SDL_Keycode, FocusCase>> {};

TEST_P(EnterAcrossTheFocusTest, ClosesTheMessageOnlyWhenPressedAnew) {
    const auto& [enter, c] = GetParam();
    const unsigned int xCode = enter == SDLK_RETURN ? 36 : 104;  // the X server's code of the key
    Player player;
    std::size_t stepsAtMessage = 0, stepsOnceTheKeyCameAgain = 0;
    const int exitCode = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        Player::push(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        if (c.pressedInTheWindow)
            Player::pushTogether({Player::xKey(true, xCode), Player::keyEvent(SDL_KEYDOWN, enter)});
        if (!player.showMessage()) return;
        // SDL lets go of a key held as the focus goes, just before it tells of the loss; as the focus comes,
        // the X server tells which keys are down.
        std::vector<SDL_Event> away;
        if (c.pressedInTheWindow) away.push_back(Player::keyEvent(SDL_KEYUP, enter));
        away.push_back(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        Player::pushTogether(away);
        Player::pushTogether(
            {Player::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
             Player::xKeysDown(c.heldAsTheFocusComes ? std::vector{xCode} : std::vector<unsigned>{})});
        // The X server's next word of the key, a repeat of it or a fresh press; SDL makes a press of it.
        Player::pastTheMessage();
        Player::pushTogether({Player::xKey(true, xCode), Player::keyEvent(SDL_KEYDOWN, enter)});
        if (c.heldAsTheFocusComes) {
            Player::pushTogether({Player::xKey(true, xCode), Player::keyEvent(SDL_KEYDOWN, enter, true)});
            if (!player.handledUnderMessage()) return;
            {
                std::lock_guard lock(seen->mutex);
                stepsAtMessage = seen->stepsAtMessage;
                stepsOnceTheKeyCameAgain = seen->steps.size();
            }
            Player::pushTogether({Player::xKey(false, xCode), Player::keyEvent(SDL_KEYUP, enter)});
            Player::pushTogether({Player::xKey(true, xCode), Player::keyEvent(SDL_KEYDOWN, enter)});
        }
        if (!player.waitSteps(3)) return;  // the message closed
        Player::pushTogether({Player::xKey(false, xCode), Player::keyEvent(SDL_KEYUP, enter)});
        Player::quit();
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_EQ(stepsOnceTheKeyCameAgain, stepsAtMessage) << "the key held on closed the message";
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterAcrossTheFocusTest,
                         ::testing::Combine(::testing::Values(SDLK_RETURN, SDLK_KP_ENTER),
                                            ::testing::ValuesIn(kFocusCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == SDLK_RETURN ? "Return"
                                                                                       : "KeypadEnter") +
                                    std::get<1>(info.param).name;
                         });

// ---- Enter as a message opens -----------------------------------------------------------------------------

// Two messages shown in one step, and Enter pressed twice in one batch of events once the first is open: the
// first press closes the first message, and the second, given before the second message came to the front, is
// no answer to it. The second message stays until Enter is pressed anew.
TEST_F(DesktopHostTest, TwoEntersInOneBatchCloseOnlyTheFirstOfTwoMessages) {
    Player player;
    std::size_t stepsAtMessage = 0, stepsAfterTheEnters = 0;
    recorded.beforeMessage = [] {
        eng::Director::get().host()->showMessageBox("Saved progress", "The first of two messages.");
    };
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3) || !player.showMessage()) return;
        Uint32 opened = 0;
        {
            std::lock_guard lock(seen->mutex);
            seen->beforeMessage = nullptr;
            opened = seen->messageTicks;
        }
        while (Sint32(SDL_GetTicks() - opened) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Player::pushTogether(
            {Player::keyEvent(SDL_KEYDOWN, SDLK_RETURN), Player::keyEvent(SDL_KEYUP, SDLK_RETURN),
             Player::keyEvent(SDL_KEYDOWN, SDLK_RETURN), Player::keyEvent(SDL_KEYUP, SDLK_RETURN)});
        if (!player.handledUnderMessage()) return;
        {
            std::lock_guard lock(seen->mutex);
            stepsAtMessage = seen->stepsAtMessage;
            stepsAfterTheEnters = seen->steps.size();
        }
        Player::closeMessage();
        if (!player.waitSteps(3)) return;
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_EQ(stepsAfterTheEnters, stepsAtMessage) << "steps ran: the second message was closed too";
}

// Enter given in the very millisecond that the message opened is no answer to it: the player cannot have seen
// it. The message stays until Enter is pressed anew. That millisecond is known where the clock read just
// before the message was shown and just after it agree; the message is shown again until they do.
TEST_F(DesktopHostTest, EnterInTheMillisecondTheMessageOpenedClosesNothing) {
    Player player;
    Uint32 before = 0;  // SDL's ticks just before the message was shown, in its step
    recorded.beforeMessage = [&] { before = SDL_GetTicks(); };
    bool given = false;
    std::size_t stepsAtMessage = 0, stepsAfterTheEnter = 0;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        for (int tries = 0; tries < 50 && !given; ++tries) {
            if (!player.showMessage()) return;
            Uint32 opened = 0;
            {
                std::lock_guard lock(seen->mutex);
                opened = seen->messageTicks;
                stepsAtMessage = seen->stepsAtMessage;
            }
            if (before == opened) {
                given = true;
                SDL_Event enter = Player::keyEvent(SDL_KEYDOWN, SDLK_RETURN);
                enter.key.timestamp = opened;
                SDL_PeepEvents(&enter, 1, SDL_ADDEVENT, 0, 0);
                if (!player.handledUnderMessage()) return;
                std::lock_guard lock(seen->mutex);
                stepsAfterTheEnter = seen->steps.size();
            }
            Player::key(SDL_KEYUP, SDLK_RETURN);
            Player::closeMessage();
            if (!player.waitSteps(3)) return;
        }
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    ASSERT_TRUE(given) << "the clock moved on while each message was shown";
    EXPECT_EQ(stepsAfterTheEnter, stepsAtMessage) << "the Enter of the millisecond it opened closed it";
}

// ---- Quit under a message -------------------------------------------------------------------------------

// A quit asked for while a message is open: the window stays, with the message, until it is closed.
TEST_F(DesktopHostTest, AtQuitAnOpenMessageIsReadBeforeTheWindowGoes) {
    Player player;
    bool stayedForTheMessage = false, endedOnceClosed = false;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3) || !player.showMessage()) return;
        Player::quit();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stayedForTheMessage = !hostReturned;
        Player::key(SDL_KEYDOWN, SDLK_RETURN);
        endedOnceClosed = Player::hostEnds();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_TRUE(stayedForTheMessage) << "the game ended at the quit, the message unread";
    EXPECT_TRUE(endedOnceClosed) << "the game did not end once the message was closed";
}

// The quit ends as the player closes the last message open, another than the quit's own: the work kept along
// with the save (the star file) is looked at afresh in that pass, however short a time since its last try,
// paced once a second. What it answers now (the file gone meanwhile, say, and not yet written again) is told,
// and holds the quit until its try answers nothing. Here the kept work is found undone from its first try
// with no message open, which only that pass makes, until the player lets it be done.
TEST_F(DesktopHostTest, AtQuitTheLastMessageClosedHasTheKeptWorkLookedAtAfresh) {
    std::atomic<int> tries = 0, triesUndone = 0;
    std::atomic<bool> undone = false;
    auto messageOpen = [] { return dynamic_cast<WindowMessageBox&>(*eng::Director::get().host()).isOpen(); };
    eng::Store::keepAlong({.look = [] {},
                           .beforeQuit = [&]() -> std::string {
                               ++tries;
                               if (!messageOpen() && triesUndone == 0) undone = true;
                               if (!undone) return "";
                               ++triesUndone;
                               return "The kept work is not done.";
                           }});
    struct Forget {
        ~Forget() { eng::Store::keepAlong({}); }
    } forget;
    Player player;
    bool ended = false;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3) || !player.showMessage()) return;
        Player::quit();
        // The quit's save is finished: the kept work was tried just before its last commit and once after it.
        if (!player.waitFor("the quit's tries", [&](Seen&) { return tries >= 2; })) return;
        Player::closeMessage();
        if (!player.waitFor("a try once the message was closed", [&](Seen&) { return triesUndone > 0; }))
            return;
        // The window stays, drawn under the kept work's message.
        if (!player.handledUnderMessage()) return;
        undone = false;
        ended = Player::hostEnds();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_TRUE(ended) << "the game did not end once the kept work was done";
}

// ---- Going to the background ---------------------------------------------------------------------------

// A game in the background may be ended without a word: what the game writes as it goes there is in the
// journal, and the journal synced, before the host handles anything else. The window is minimised, hidden
// and loses the focus in turn, each time brought back in the same moment; the disk holds every sync until
// the one the background asked for waits, so a host that went on without waiting for it comes back to the
// game with it still undone.
TEST_F(DesktopHostTest, WhatTheGameWritesAsItGoesToTheBackgroundIsOnTheDiskBeforeTheHostGoesOn) {
    struct Away {
        const char* name;
        SDL_WindowEventID away, back;
    };
    // The focus last: a window that had it is brought back by it alone.
    const Away ways[] = {{"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                         {"hidden", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
                         {"the focus lost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}};
    FaultyDisk disk;
    // Under the lock: how often the game went away and came back, the disk's changes when it last went, and
    // those from then until each return.
    int wentAway = 0, cameBack = 0;
    std::size_t changesAtAway = 0;
    std::vector<std::vector<std::string>> untilBack;
    recorded.wentAway = [&] {
        std::lock_guard lock(recorded.mutex);
        eng::Store::get().setInt("times away", ++wentAway);
        changesAtAway = disk.changes().size();
    };
    recorded.cameBack = [&] {
        const std::vector<std::string> changes = disk.changes();
        std::lock_guard lock(recorded.mutex);
        untilBack.emplace_back(changes.begin() + std::ptrdiff_t(std::min(changesAtAway, changes.size())),
                               changes.end());
        ++cameBack;
    };
    Player player;
    const int code = runHost(player, [&] {
        for (const Away& way : ways) {
            if (way.away == SDL_WINDOWEVENT_FOCUS_LOST)
                Player::push(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
            if (!player.waitSteps(3)) return;
            int away = 0, back = 0;
            {
                std::lock_guard lock(recorded.mutex);
                away = wentAway, back = cameBack;
            }
            disk.holdSyncs();
            Player::pushTogether({Player::windowEvent(way.away), Player::windowEvent(way.back)});
            const bool waiting = player.waitFor(
                "the background's sync", [&](Seen&) { return wentAway > away && disk.syncsWaiting() > 0; });
            disk.letSyncsGo();
            if (!waiting || !player.waitFor("the return", [&](Seen&) { return cameBack > back; })) return;
        }
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    ASSERT_EQ(untilBack.size(), std::size(ways));
    for (std::size_t i = 0; i < untilBack.size(); ++i) {
        const std::vector<std::string>& changes = untilBack[i];
        auto last = [&](const char* change) {
            auto at = std::find(changes.rbegin(), changes.rend(), change);
            return at == changes.rend() ? -1 : changes.rend() - at - 1;
        };
        std::string listed = changes.empty() ? " none" : "";
        for (const std::string& change : changes) listed += "\n  " + change;
        const auto written = last("write progress.db-wal");
        EXPECT_TRUE(written >= 0 && last("sync progress.db-wal") > written)
            << ways[i].name << ": what the game wrote was not in the journal, synced, by the time the host "
            << "came back; the disk's changes from going away until then:" << listed;
    }
}

}  // namespace
}  // namespace host_test
