#include "popups/level_end_popup.hpp"

#include <cstdio>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/particle_system.hpp"
#include "engine/platform_services.hpp"
#include "popups/ring_alert.hpp"
#include "save/store.hpp"

namespace {

constexpr const char* kValueFont = "SWEETASCANDY.TTF";
constexpr float kValueFontSize = 35;

// Panel places, in the panel picture's own coordinates.
constexpr eng::Vec2 kStarRow{308, 430};
constexpr eng::Vec2 kStarSockets[] = {{43, 40}, {143, 40}, {242, 40}};  // on the star row
constexpr eng::Vec2 kCoinLabel{455, 310};
constexpr eng::Vec2 kKillLabel{455, 230};
constexpr eng::Vec2 kComboLabel{455, 150};
constexpr eng::Vec2 kOkButton{308, 57};

// Earned stars appear together, a little after the panel has landed.
constexpr float kStarDelay = 1.2f;
constexpr float kStarGrow = 0.3f;
constexpr eng::Vec2 kBurstPoint{512, 492};  // design point, where the star row meets the burst
constexpr float kBurstLife = 3.0f;

void addTo(const char* counter, int amount) {
    eng::Store& store = eng::Store::get();
    store.setInt(counter, store.getInt(counter) + amount);
}

}  // namespace

void LevelEndPopup::build() {
    panel_ = frame_.addSlidingPanel(victory_ ? "BG_Victory.png" : "Defeat_BG.png");

    starRow_ = eng::Sprite::create("Star.png");
    starRow_->setPosition(kStarRow);
    panel_->addChild(starRow_);

    // A later victory popup of the same level finds the stars recorded and skips them.
    if (victory_ && Comp_Index == LevelEnd::Playing) recordStars();

    addValueLabel(eng::Store::get().getInt(key::Level_Coin), "%d $", kCoinLabel);
    addValueLabel(ZombieCount, "%d", kKillLabel);
    countLevel();

    auto ok = RingAlert::button("BT_Ok.png", [this](eng::MenuItem*) { frame_.OnOk(); });
    ok->setPosition(kOkButton);
    panel_->addChild(eng::Menu::create({ok}));
}

void LevelEndPopup::recordStars() {
    Comp_Index = LevelEnd::StarsRecorded;
    eng::Store& store = eng::Store::get();
    int level = store.getInt(key::LevelNumber);
    StarDatabase::recordWin(level, score);

    // The panel always shows this win's stars, whatever the best result is.
    for (int i = 0; i < 3; ++i) {
        auto star = eng::Sprite::create("Star_Color.png");
        star->setPosition(kStarSockets[i]);
        star->setScale(0);
        starRow_->addChild(star);
        if (i < score && score <= 3) {
            star->runAction(eng::actions::sequence(
                {eng::actions::delay(kStarDelay), eng::actions::scaleTo(kStarGrow, 1.0f)}));
        }
    }
    eng::Vec2 burstAt = frame_.GetPositionMin(kBurstPoint);
    frame_.runAction(eng::actions::sequence(
        {eng::actions::delay(kStarDelay),
         eng::actions::call([this, burstAt] { ParticalStar(burstAt, "Star.plist"); })}));

    // Levels 1 to 5 won with hero 3 each leave a mark; the five marks together pay "BonusLevel".
    if (HeroIndex == Hero::Hero3 && level >= 1 && level <= 5 && !store.getBool(key::Comp_L[level])) {
        store.setBool(key::Comp_L[level], true);
    }
    bool allMarked = true;
    for (int n = 1; n <= 5; ++n) allMarked = allMarked && store.getBool(key::Comp_L[n]);
    completeQuest(Quest::BonusLevel, allMarked);
}

void LevelEndPopup::countLevel() {
    eng::Store& store = eng::Store::get();
    addTo(key::ZombieKill, ZombieCount);
    eng::log("Total Zombie Death := %d", ZombieCount);
    addTo(key::ZombieKillTotal, ZombieCount);

    // A level without a single chained kill ends with COMBO 1, which counts as none.
    if (COMBO == 1) COMBO = 0;
    addValueLabel(COMBO, "%d", kComboLabel);
    addTo(key::ComboCount, COMBO);
    completeQuest(Quest::Combo, store.getInt(key::ComboCount) > 19);

    if (GunIndex == Gun::Shotgun) {
        addTo(key::ShotGunCount, ZombieCount);
        eng::log("ShotGun : %d", store.getInt(key::ShotGunCount));
        completeQuest(Quest::Shotgun, store.getInt(key::ShotGunCount) > 199);
    }
    if (GunIndex == Gun::Destroyer) {
        addTo(key::DestroyerCount, ZombieCount);
        completeQuest(Quest::Destroyer, store.getInt(key::DestroyerCount) >= 500);
    }
}

eng::RefPtr<eng::Label> LevelEndPopup::addValueLabel(int value, const char* format, eng::Vec2 at) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    auto label = eng::Label::create(text, kValueFont, kValueFontSize);
    label->setPosition(at);
    panel_->addChild(label);
    return label;
}

void LevelEndPopup::ParticalStar(eng::Vec2 point, const std::string& descriptionFile) {
    auto burst = eng::ParticleSystem::create(descriptionFile);
    frame_.addChild(burst, 300);
    burst->setScale(0.7f * frame_.scaleMin);
    burst->setVisible(true);
    burst->setPosition(point);
    burst->runAction(eng::actions::sequence({eng::actions::delay(kBurstLife), eng::actions::removeSelf()}));
}
