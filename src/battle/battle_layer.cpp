/*
 * Runs one level from its plan, from the first sprite to the win or defeat popup. build() resets
 * the shared state, draws the scenery and starts the timers in the plan's order; from then on the
 * hit tick resolves the hero's attacks and ends in the win test, while the attack tick resolves
 * the enemies' and ends in the defeat test. Kills and damage come back here from the components,
 * which share this layer. Popups talk through two variables: AlertIndex names the one opened last,
 * and RingIndex brings the reply, which the hit tick turns into working touches and buttons again.
 */
#include "battle/battle_layer.hpp"

#include "battle/mech_hero.hpp"
#include "battle/names.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "popups/ring_alert.hpp"
#include "save/store.hpp"

using namespace eng;

namespace {

// The mech hero plays only the levels that let it; elsewhere the ordinary hero stands in for it.
std::unique_ptr<HeroControl> makeHero(const LevelPlan& plan, BattleLayer& battle) {
    if (plan.playsMech && HeroIndex == Hero::Mech) return std::make_unique<MechHero>(battle);
    return std::make_unique<HeroControl>(battle);
}

}  // namespace

// Each component receives a layer still under construction, so its constructor cannot count on the
// others being there; sprites and timers wait for build().
BattleLayer::BattleLayer(const LevelPlan& plan)
    : plan_(plan),
      hud_(std::make_unique<Hud>(*this)),
      hero_(makeHero(plan, *this)),
      armoury_(std::make_unique<Armoury>(*this)),
      waves_(std::make_unique<WaveMachine>(*this)),
      horde_(std::make_unique<Horde>(*this)),
      hits_(std::make_unique<Hits>(*this)),
      attacks_(std::make_unique<Attacks>(*this)),
      shooterFire_(std::make_unique<ShooterFire>(*this)),
      volleyFire_(std::make_unique<ShooterFire>(
          *this, ShotPattern{.picture = "Bullet_Z4.png", .below = {70, 40, 10}, .levelFlight = true})),
      boss_(makeBoss(plan.boss, *this)),
      attackPasses_(plan.attackPasses()) {}

BattleLayer::~BattleLayer() {
    // Timers and actions of the layer may refer to the components: stop them before the components go.
    unscheduleAllTimers();
}

void BattleLayer::onEnter() {
    Screen::onEnter();
    // The keyboard's stand-in touches: the knob's rest point, a push past the walking thresholds, and a
    // fire point in open ground.
    Director::get().setVirtualPad({GetPositionMin(150, 126), 30 * scaleMin, GetPosition(700, 420)});
}

void BattleLayer::onExit() {
    Director::get().clearVirtualPad();
    Screen::onExit();
}

bool BattleLayer::build() {
    Director::get().resume();  // a popup that started the level may have paused the game loop
    resetLevelState();
    CoinVal = Store::get().getInt(key::Coins);
    Store::get().setInt(key::Level_Coin, 0);
    buildScenery();
    buildMenu();

    // The hero and the bars are made just before the first tick that is neither the waves nor the
    // boss's chase. With the order Waves, Movement, Attack, the waves start, then the items load,
    // then the other two ticks start; a plan with no such tick gets its items after the loop.
    bool itemsLoaded = false;
    for (Tick tick : plan_.tickOrder) {
        if (!itemsLoaded && tick != Tick::Waves && tick != Tick::BossChase) {
            LoadAllItem();
            itemsLoaded = true;
        }
        startTick(tick);
    }
    if (!itemsLoaded) LoadAllItem();

    if (plan_.welcomePopup && L1_Alert) {
        // Cleared as the welcome opens, so that replaying the level does not bring it up again
        // unless the flag is set anew.
        L1_Alert = false;
        RingIndex = PopupReply::None;
        openPopup(Popup::Welcome);
        scheduleOnce(
            "PauseTime", [this](float) { PauseTime(); }, 1.0f);
    }
    return true;
}

void BattleLayer::resetLevelState() {
    attackReady = true;
    ZombieCount = 0;
    waves_->waveIndex = 0;
    score = 0;
    BulletDelayIndex = false;
    // Left true from the last level, this would turn away shots in Armoury::fire and keep
    // reloadIfEmpty from starting a reload.
    GunReloadIndex = false;
    RingIndex = PopupReply::None;
    AlertIndex = Popup::None;
    Comp_Index = LevelEnd::Playing;
    COMBO = 1;
    CheckComboStatus = false;
    escapeDamage = 17;
    // A fire touch still held when the last level ended must not swallow this level's first release.
    T_EndIndex = false;
}

void BattleLayer::buildScenery() {
    auto background = Sprite::create(sceneryPicture(plan_.scenery));
    background->setPosition(GetPosition(512, 384));
    background->setScaleX(scaleX);
    background->setScaleY(scaleY);
    addChild(background, 0);

    if (plan_.scenery != Scenery::Factory) return;  // the turning fan hangs in the factory only
    auto fan = Sprite::create("Fan_PA_1.png");
    fan->setPosition(GetPosition(366, 694));
    fan->setScale(scaleMin);
    addChild(fan, 0);
    fan->runAction(actions::repeatForever(
        actions::sequence({actions::rotateTo(0.7f, 180), actions::rotateTo(0.7f, 360)})));
}

void BattleLayer::buildMenu() {
    backItem_ = MenuItemImage::create("BT_Back_2_2-ipad.png", "BT_Back_2_2-ipad.png",
                                      [this](MenuItem*) { OnBack(); });
    backItem_->setScale(scaleMin);
    pauseItem_ = MenuItemImage::create("BT_Pouse.png", "BT_Pouse.png", [this](MenuItem*) { OnPause(); });
    pauseItem_->setScale(scaleAvg);
    playItem_ = MenuItemImage::create("BT_Play.png", "BT_Play.png", [this](MenuItem*) { OnPlay(); });
    playItem_->setScale(scaleAvg);
    backItem_->setPosition(GetPosition(45, 710));
    pauseItem_->setPosition(GetPosition(970, 710));
    playItem_->setPosition(GetPosition(970, 710));
    menu_ = Menu::create({pauseItem_, playItem_, backItem_});
    menu_->setPosition(0, 0);
    addChild(menu_, 50);
    playItem_->setVisible(false);  // never shown: OnPlay runs only as the defeat's delayed pause
}

void BattleLayer::LoadAllItem() {
    hud_->buildBanner();
    hero_->buildHero();
    hero_->buildJoystick();
    hud_->buildRedOverlay();
    hud_->buildBars(GunIndex != Gun::Saw, boss_ != nullptr);
    hud_->buildCoinsAndCombo();
}

void BattleLayer::startTick(Tick tick) {
    switch (tick) {
        case Tick::Waves:
            waves_->CreateZombie();
            break;
        case Tick::Movement:
            schedule(
                "checkStatus", [this](float) { checkStatus(); }, 0.01f);
            break;
        case Tick::Attack:
            startAttackTick();
            break;
        case Tick::Resolver:
            schedule(
                "Check_Z_Order", [this](float) { Check_Z_Order(); }, 0.01f);
            break;
        case Tick::Hit:
            // The gun's hit points must be in place before the hit tick first runs.
            CheckGunPower();
            // With the saw the hit tick runs every 0.3 s for the whole level: one cut per 0.3 s.
            schedule(
                "CheckUpdate", [this](float) { CheckUpdate(); }, GunIndex == Gun::Saw ? 0.3f : 0.01f);
            break;
        case Tick::BossChase:
        case Tick::BossEntry:
        case Tick::BossGun:
            if (boss_) boss_->startTimer(tick);
            break;
    }
}

void BattleLayer::startAttackTick() {
    schedule(
        "CheckAttack", [this](float) { CheckAttack(); }, 0.01f);
}

// ---- Touches ------------------------------------------------------------------------------------------

void BattleLayer::touchesBegan(const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    const Touch& first = *touches.front();
    log("X=%f ,Y=%f", first.location.x, first.location.y);
    touchPoint = pointOf(first);
    // Every new finger of the event acts at the first finger's point.
    for (size_t i = 0; i < touches.size(); ++i) TouchOnSprite();
}

void BattleLayer::touchesMoved(const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    hero_->touchMoved(pointOf(*touches.front()));
}

void BattleLayer::touchesEnded(const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    hero_->touchEnded();
}

void BattleLayer::TouchOnSprite() {
    // A touch that grabs the knob never fires; every other one is marked as a fire touch first,
    // even if the gun then refuses the shot.
    if (hero_->grabJoystick(touchPoint)) return;
    T_EndIndex = true;
    armoury_->fire();
}

// ---- Buttons ------------------------------------------------------------------------------------------

void BattleLayer::openPopup(Popup mode) {
    // RingAlert::create() is not told the mode, so it is set before the popup is made; winTest
    // reads it too, to bar a win after a defeat.
    AlertIndex = mode;
    TouchEnable(false);
    menu_->setEnabled(false);
    if (auto popup = RingAlert::create()) addChild(popup, kPopupZ);
}

void BattleLayer::OnBack() {
    audio::stopAllEffects();
    // The director serves every screen, so a pause left on would follow the player to the level
    // selection.
    Director::get().resume();
    audio::playEffect(sound::Click);
    SceneManager::goLevelSelect();
}

void BattleLayer::OnPause() {
    Director::get().pause();
    audio::stopAllEffects();
    audio::playEffect(sound::Click);
    openPopup(Popup::Pause);
}

void BattleLayer::OnPlay() {
    audio::stopAllEffects();
    TouchEnable(false);
    Director::get().pause();
}

void BattleLayer::PauseTime() {
    if (RingIndex != PopupReply::Closed) Director::get().pause();
}

// ---- Damage -------------------------------------------------------------------------------------------

float BattleLayer::biteDivisor() const {
    // A level that the mech hero does not play knows no divisor for it: it takes no damage there.
    if (HeroIndex == Hero::Mech && !plan_.playsMech) return 0;
    // The saw changes the divisor only for heroes the plan lists; without a row the hero's usual
    // one applies.
    if (GunIndex == Gun::Saw) {
        for (const SawDivisor& d : plan_.sawDivisors) {
            if (d.hero == HeroIndex) return d.divisor;
        }
    }
    return heroRow(HeroIndex).biteDivisor;
}

// Charges the hero for one bite: with escapeDamage 17 and a divisor of 2 he loses 8.5. The timer
// is dropped first, which makes the repeating schedule of scheduleBiteDamage land once, and a ball
// or bullet that calls this directly cancels a bite still on its way. A divisor of 0 means no
// damage, and the early return also avoids dividing by zero.
void BattleLayer::AttackBloodMinus() {
    unschedule("AttackBloodMinus");
    const float divisor = biteDivisor();
    if (divisor <= 0) return;
    hud_->lowerHealth(static_cast<double>(escapeDamage) / divisor);
}

void BattleLayer::scheduleBiteDamage() {
    schedule(
        "AttackBloodMinus", [this](float) { AttackBloodMinus(); }, 0.9f);
}

void BattleLayer::cancelBiteDamage() {
    unschedule("AttackBloodMinus");
}

void BattleLayer::countKill() {
    ++ZombieCount;
    log("Zombie Death := %d", ZombieCount);
}

// Adds the coins to two totals, the player's balance and this level's own, and stores both at
// once. The flag changes only the order of the writes: a 5-coin kill on 100 and 20 gives 105 and
// 25 either way.
void BattleLayer::payKill(int coins, bool levelCoinsFirst) {
    countKill();
    auto balance = [&] {
        CoinVal += coins;
        hud_->showCoins(CoinVal);
        Store::get().setInt(key::Coins, CoinVal);
        log("Coin := %d", CoinVal);
    };
    if (!levelCoinsFirst) balance();
    levelCoins += coins;
    Store::get().setInt(key::Level_Coin, levelCoins);
    log("Level Coin := %d", levelCoins);
    if (levelCoinsFirst) balance();
}

// ---- Ticks --------------------------------------------------------------------------------------------

void BattleLayer::CheckUpdate() {
    hud_->showCoins(CoinVal);
    // The reply is polled here, so with the saw it can take up to 0.3 s to be noticed. Setting
    // RingIndex back to None makes it count once and lets defeatTest act again.
    if (RingIndex == PopupReply::Closed) {
        if (plan_.pollResumesGameLoop) Director::get().resume();
        TouchTrue();
        menu_->setEnabled(true);
        RingIndex = PopupReply::None;
    }
    if (GunIndex == Gun::Saw) {
        hits_->sawPass();
    } else {
        hits_->bulletPass();
    }
    winTest();
}

void BattleLayer::CheckAttack() {
    // The reload and the defeat test follow all passes, so the defeat test sees the health after
    // the whole tick's damage.
    for (const AttackPass& pass : attackPasses_) attacks_->pass(pass);
    armoury_->reloadIfEmpty();
    defeatTest();
}

void BattleLayer::Check_Z_Order() {
    if (boss_) boss_->resolveDrawOrder();
}

// ---- The end of the level -----------------------------------------------------------------------------

void BattleLayer::winTest() {
    if (!horde_->allEmpty()) return;
    if (boss_ && boss_->body()) return;
    // The lists also run empty between waves, so a win needs the last wave's end as well, and
    // never follows an open defeat.
    if (Comp_Index != LevelEnd::LastWaveEnded || AlertIndex == Popup::Defeat) return;
    victory();
}

void BattleLayer::victory() {
    won_ = true;
    Store::get().setBool(key::CompleteLevel[plan_.number], true);
    if (plan_.logsListSizesAtWin && GunIndex != Gun::Saw) logListSizes();
    // Takes away the condition winTest looks for, so the next hit tick does not win the level
    // again.
    Comp_Index = LevelEnd::Playing;
    audio::stopAllEffects();
    payLevelQuests();
    hero_->onVictory();
    hero_->gun()->stopAllActions();
    hero_->walk()->stopAllActions();
    TouchEnable(false);
    hero_->stopWalking();
    // Both thresholds must be exceeded, not just met: with three = 41 and two = 39, 42 kills give
    // 3 stars, 40 or 41 give 2, and 39 give 1.
    score = ZombieCount > plan_.stars.three ? 3 : ZombieCount > plan_.stars.two ? 2 : 1;
    openPopup(Popup::Victory);
    scheduleOnce(
        "TouchFalse", [this](float) { TouchFalse(); }, 1.0f);
}

void BattleLayer::logListSizes() {
    log("B2=%zd", static_cast<size_t>(boss_ && boss_->body() ? 1 : 0));
    for (auto [line, kind] : {std::pair{"Z1=%zd", ZombieKind::Basic},
                              {"Z2=%zd", ZombieKind::BallThrower},
                              {"Z3=%zd", ZombieKind::Runner},
                              {"Z6=%zd", ZombieKind::Walker},
                              {"Z7=%zd", ZombieKind::Bomber},
                              {"Z5=%zd", ZombieKind::Shooter}}) {
        log(line, horde_->list(kind).size());
    }
}

void BattleLayer::payLevelQuests() {
    for (const LevelQuest& quest : plan_.quests) {
        // Gun::None lets any gun through, while the hero has a separate flag; completeQuest is
        // called either way and is told whether both match.
        const bool gunMatches = quest.withGun == Gun::None || quest.withGun == GunIndex;
        const bool heroMatches = quest.anyHero || quest.withHero == HeroIndex;
        if (completeQuest(quest.quest, gunMatches && heroMatches)) hud_->showCoins(CoinVal);
    }
}

void BattleLayer::defeatTest() {
    // A won level is over: a bite or ball that lands after the victory hurts but does not lose it.
    if (won_) return;
    // Asking for RingIndex None makes the defeat happen once, as defeat() sets DefeatShown.
    if (hud_->health() <= plan_.defeatAtHealth && RingIndex == PopupReply::None) defeat();
}

void BattleLayer::defeat() {
    lost_ = true;
    // With touches off, the thumb's release never arrives: the walk it held ends here, or the movement tick
    // would carry the fallen body on until the pause.
    hero_->joystickActive = 0;
    hero_->stopWalking();
    TouchEnable(false);
    hero_->onDefeat();
    hero_->fallOver();
    RingIndex = PopupReply::DefeatShown;
    audio::stopAllEffects();
    openPopup(Popup::Defeat);
    // The loop pauses a second later, which leaves the fall that long to play.
    scheduleOnce(
        "OnPlay", [this](float) { OnPlay(); }, 1.0f);
}
