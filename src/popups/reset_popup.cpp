/*
 * Offers OK and close, whose static handlers use no popup state. Both resume the director and set
 * the reply before asking for the main menu.
 */
#include "popups/reset_popup.hpp"

#include "common/game_state.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "popups/ring_alert.hpp"

namespace {
constexpr const char* kTitle = "Quenderfall";
constexpr const char* kResetDone = "RESET Successfully";
constexpr const char* kResetFailed =
    "RESET failed: the progress could not be cleared, so nothing was changed.";
}  // namespace

void ResetPopup::addButtons() {
    addButton("DU_BT_Ok.png", {235, 60}, "On_R_Ok", On_R_Ok);
    addButton("DU_BT_Close.png", {447, 250}, "On_R_Close", On_R_Close);
}

void ResetPopup::On_R_Ok() {
    eng::Director::get().resume();
    RingIndex = PopupReply::Closed;
    // The reset runs while the message's argument is evaluated, so the text reports a finished
    // result. The main menu is requested after a failure too.
    eng::messageBox(StarDatabase::resetProgress() ? kResetDone : kResetFailed, kTitle);
    SceneManager::OnMainMenu();
}

void ResetPopup::On_R_Close() {
    eng::Director::get().resume();
    RingIndex = PopupReply::Closed;
    SceneManager::OnMainMenu();
}
