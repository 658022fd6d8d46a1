// The desktop host's loop around the tests' game: Enter held from before a message does not close it; a
// message holds the game from the step that opens it, and its first step after the message has no time made
// up; at quit, an open message is read before the window goes.

#include "engine/director.hpp"
#include "host_game.hpp"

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

// Enter held down from before the message, repeating on its own under it, does not close it: a click on the
// button then goes to the message box, and only Enter pressed anew closes the message. The click after that
// is the player's, and the only one that reaches the scene.
struct EnterHeldTest : DesktopHostTest, ::testing::WithParamInterface<SDL_Keycode> {};

TEST_P(EnterHeldTest, ClosesNoMessageThatOpensMeanwhileAndOnlyAFreshPressDoes) {
    const SDL_Keycode enter = GetParam();
    Player player;
    std::size_t stepsAtMessage = 0, stepsAtFreshPress = 0;
    auto click = [] {
        Player::mouse(SDL_MOUSEBUTTONDOWN, kButtonMiddle);
        Player::mouse(SDL_MOUSEBUTTONUP, kButtonMiddle);
    };
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        Player::key(SDL_KEYDOWN, enter);
        if (!player.showMessage()) return;
        for (int i = 0; i < 5; ++i) Player::key(SDL_KEYDOWN, enter, true);
        click();
        Player::key(SDL_KEYUP, enter);
        {
            std::lock_guard lock(seen->mutex);
            stepsAtMessage = seen->stepsAtMessage;
            stepsAtFreshPress = seen->steps.size();
        }
        Player::key(SDL_KEYDOWN, enter);
        Player::key(SDL_KEYUP, enter);
        if (!player.waitSteps(3)) return;
        click();
        player.waitFor("the click",
                       [](Seen& s) { return !s.scene.empty() && s.scene.back() == "activated"; });
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_EQ(stepsAtFreshPress, stepsAtMessage) << "steps ran before Enter was pressed anew";
    EXPECT_EQ(recorded.scene, (std::vector<std::string>{"pressed look", "released look", "activated"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterHeldTest, ::testing::Values(SDLK_RETURN, SDLK_KP_ENTER),
                         [](const auto& info) {
                             return info.param == SDLK_RETURN ? "Return" : "KeypadEnter";
                         });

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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!hostReturned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        endedOnceClosed = hostReturned;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_TRUE(stayedForTheMessage) << "the game ended at the quit, the message unread";
    EXPECT_TRUE(endedOnceClosed) << "the game did not end once the message was closed";
}

}  // namespace
}  // namespace host_test
