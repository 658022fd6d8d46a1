/*
 * Puts the shop's buttons, loadout preview and balance labels on the popup frame, and passes
 * touches and page flips on to the gun grid and the hero row. The labels show the globals CoinVal
 * and Star as they stood at the last SetScore or SetStar, so code that changes a balance has to
 * call the matching one. build() creates the nodes the other methods use and must come first.
 */
#include "popups/shop_popup.hpp"

#include <cstdio>
#include <string>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/tables.hpp"
#include "popups/ring_alert.hpp"
#include "save/store.hpp"

namespace {

constexpr int kMenuZ = 2;
constexpr int kLastLevel = 15;

// The name follows the chosen hero: where heroNumber gives 2, the picture is H_2_B_1.png.
std::string heroPicture() {
    char name[32];
    std::snprintf(name, sizeof name, "H_%d_B_1.png", heroNumber(HeroIndex));
    return name;
}

std::string gunPicture() {
    char name[32];
    std::snprintf(name, sizeof name, "H_%d_G_%d.png", heroNumber(HeroIndex), gunNumber(GunIndex));
    return name;
}

// The saw, card 1, counts too, and a single gun at another level is enough to fail.
bool allGunsFullyUpgraded() {
    for (int card = 1; card <= shop::kGunCards; ++card)
        if (eng::Store::get().getInt(key::GunPower[card]) != kUpgradeLevels) return false;
    return true;
}

}  // namespace

void ShopPopup::build() {
    backButton_ = RingAlert::button("R_BT_Back-ipad.png", [this](eng::MenuItem*) { frame_.OnBack(); });
    nextButton_ = RingAlert::button("BT_Next-ipad.png", [this](eng::MenuItem*) { frame_.OnNext(); });
    playButton_ = RingAlert::button("BT_A_Library_Next-ipad.png", [this](eng::MenuItem*) { OnNext_A_1(); });
    for (auto* item : {backButton_.get(), nextButton_.get(), playButton_.get()}) {
        item->setScale(frame_.scaleMin);
        item->setVisible(true);
    }
    frame_.addChild(eng::Menu::create({backButton_, nextButton_, playButton_}), kMenuZ);
    backButton_->setPosition(frame_.GetPositionMin(120, 240));
    nextButton_->setPosition(frame_.GetPositionMin(910, 240));
    playButton_->setPosition(frame_.GetPositionMin(910, 70));

    frame_.addSprite("BG_A_Shop-ipad.png", {512, 384});
    frame_.addSprite("Show_Gun-ipad.png", {180, 465});
    heroPreview_ = frame_.addSprite(heroPicture(), {170, 465});
    gunPreview_ = frame_.addSprite(gunPicture(), {170, 465});

    guns_.build();
    heroes_.build();

    frame_.addSprite("BT_$ & Stra-ipad.png", {113, 105});
    coinLabel_ = eng::Label::create("", shop::kFont, shop::kFontSize);
    starLabel_ = eng::Label::create("", shop::kFont, shop::kFontSize);
    coinLabel_->setPosition(frame_.GetPositionMin(98, 135));
    starLabel_->setPosition(frame_.GetPositionMin(98, 75));
    for (auto* label : {coinLabel_.get(), starLabel_.get()}) {
        label->setScale(frame_.scaleMin);
        frame_.addChild(label);
    }
    // Both globals are reloaded from the store before the labels, created empty, are first
    // written.
    CoinVal = eng::Store::get().getInt(key::Coins);
    SetScore();
    Star = eng::Store::get().getInt(key::StarValue);
    SetStar();
}

void ShopPopup::refresh() {
    guns_.refresh();
    heroes_.refresh();
}

// Upgrades and purchases are tested before choices, so a touch that would satisfy both spends
// instead of merely selecting.
void ShopPopup::touchDown(eng::Vec2 point) {
    // The first test that holds takes the touch; a refused one passes it on without a sound.
    guns_.tryUpgrade(point) || guns_.tryBuy(point) || heroes_.tryBuy(point) || heroes_.tryBuyRobot(point) ||
        guns_.tryChoose(point) || heroes_.tryChoose(point) || heroes_.tryChooseRobot(point);
}

void ShopPopup::tick() {
    // At most one of the two spending quests pays per run; neither redraws the cards.
    eng::Store& store = eng::Store::get();
    if (completeQuest(Quest::GoldOiller, store.getInt(key::SpentDoller) >= 1000) ||
        completeQuest(Quest::Upgrade, allGunsFullyUpgraded())) {
        SetScore();
    }
}

void ShopPopup::next() {
    if (page_ != 0) return;
    heroes_.showPage(1);
    nextButton_->setVisible(false);
    backButton_->setVisible(true);
    page_ = 1;
}

// From page 1 this returns to page 0; from page 0 it leaves for the level map, which is why the
// back button stays visible on both.
void ShopPopup::back() {
    if (page_ == 0) {
        SceneManager::goLevelSelect();
        return;
    }
    heroes_.showPage(0);
    nextButton_->setVisible(true);
    backButton_->setVisible(true);
    page_ = 0;
}

void ShopPopup::OnNext_A_1() {
    RingAlert::playClick();
    int level = eng::Store::get().getInt(key::LevelNumber);
    // A stored 1 to 15 starts that level; 0 or 16, for example, leads to the level map.
    if (level >= 1 && level <= kLastLevel)
        SceneManager::OnLevel(level);
    else
        SceneManager::goLevelSelect();
}

void ShopPopup::SetScore() {
    coinLabel_->setString(std::to_string(CoinVal));
}
void ShopPopup::SetStar() {
    starLabel_->setString(std::to_string(Star));
}

void ShopPopup::showPreviewGun(bool shown) {
    gunPreview_->setVisible(shown);
}
// The picture's name holds both the hero's and the gun's number, so a change of hero calls for
// this as well as showPreviewHeroPicture().
void ShopPopup::showPreviewGunPicture() {
    gunPreview_->setTexture(gunPicture());
}
void ShopPopup::showPreviewHeroPicture() {
    heroPreview_->setTexture(heroPicture());
}
