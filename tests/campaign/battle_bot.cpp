#include "campaign/battle_bot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <string_view>

namespace {

constexpr int kJoystickFinger = 0, kFireFinger = 1;
constexpr eng::Vec2 kFirePoint{700, 420};               // open ground, away from the joystick and the buttons
constexpr float kPush = 30;                             // how far the knob is pushed
constexpr float kLowestHero = 105, kHighestHero = 635;  // until the edges of the street have been seen
constexpr float kEdgeSlack = 60;                        // how far from them the edges may turn out to be
constexpr float kSawHomeX = 200;
constexpr float kSawDepth = 30;  // how far ahead of the hero a zombie is sawn best
// A boss is shot before the zombies that are further from the left edge than this.
constexpr float kBossBefore = 450;
// The zombie being aimed at is kept until another is this much nearer to getting past.
constexpr float kKeepAim = 150;
// How far ahead of the hero's centre a gun's muzzle is.
constexpr float kMuzzle = 40;

// The pictures of zombies and bosses that are alive: walking, biting, throwing or shooting. A dying one
// shows its death frames, and an escaped one has walked off the left edge.
constexpr std::array<std::string_view, 17> kAlive = {
    "Z_Body_R_",          "Z_1_Attack_W_Hand_", "Z_2_Bady_R_",    "Z_2_Attack_Ball_",  "Z_3_Running_",
    "Z_3_Attack_",        "Z_4_Bady_Run_",      "Runing_Body_6_", "Running_Body_6_",   "Running_7_",
    "Boss_1_Run_",        "Boss_1_Attack_",     "Boss_2_Run_",    "Boss_2_Gun_Shoot_", "B_3_Body_Run_",
    "B_3_Attack_W_Hand_", "B_3_Gun_Shoot_",
};

bool isAlive(const std::string& picture) {
    for (std::string_view prefix : kAlive)
        if (picture.starts_with(prefix)) return true;
    return false;
}

bool isBoss(const std::string& picture) {
    return picture.starts_with("Boss_") || picture.starts_with("B_3_");
}

bool isHeroBody(const std::string& picture) {
    static const std::regex body(R"(H_\d+_(B|Waking)_\d+\.png)");
    return picture.starts_with("H_") && std::regex_match(picture, body);
}

// The hero's hit box: a square of 48 units around its centre.
eng::Rect heroBox(const Seen& hero) {
    eng::Vec2 c = hero.centre();
    return {{c.x - 24, c.y - 24}, {48, 48}};
}

// Where the saw is worth holding: the hit box, and the ground just ahead that a zombie walks into next.
eng::Rect sawReach(const Seen& hero) {
    eng::Rect box = heroBox(hero);
    return {{box.minX() - 10, box.minY()}, {box.size.width + 90, box.size.height}};
}

}  // namespace

BattleBot::BattleBot(Hands& hands, Weapon weapon)
    : hands_(hands), weapon_(weapon), lowest_(kLowestHero), highest_(kHighestHero) {}

void BattleBot::look(const ScreenView& view) {
    hero_.reset();
    knob_ = view.first("Joy_Strick_1_2-ipad.png");
    for (const Seen& s : view.where(isHeroBody)) hero_ = s;
    enemies_ = view.where(isAlive);
    // Only those on the screen and not yet past the left edge.
    std::erase_if(enemies_, [](const Seen& e) { return e.centre().x > 1010 || e.centre().x < 50; });
}

const Seen* BattleBot::sawTarget() const {
    // The saw always goes for the one nearest to getting past: one that walks by while the hero finishes
    // another costs more than any bite.
    const Seen* best = nullptr;
    for (const Seen& e : enemies_)
        if (!best || e.centre().x < best->centre().x) best = &e;
    return best;
}

void BattleBot::steer(Direction direction) {
    if (direction == held_) return;
    if (held_ != Direction::None) {
        hands_.up(kJoystickFinger, knob_ ? knob_->centre() : eng::Vec2{150, 126});
        held_ = Direction::None;
    }
    if (direction == Direction::None || !hands_.canPress() || sawHeld_) return;
    // A released knob springs back to its rest: look where it is now.
    knob_ = ScreenView(hands_.harness()).first("Joy_Strick_1_2-ipad.png");
    if (!knob_) return;
    eng::Vec2 at = knob_->centre();
    eng::Vec2 push = direction == Direction::Up     ? eng::Vec2{0, kPush}
                     : direction == Direction::Down ? eng::Vec2{0, -kPush}
                     : direction == Direction::Left ? eng::Vec2{-kPush, 0}
                                                    : eng::Vec2{kPush, 0};
    hands_.down(kJoystickFinger, at);
    hands_.move(kJoystickFinger, at + push);
    held_ = direction;
    heldSteps_ = 0;
    heldFrom_ = hero_ ? hero_->centre() : eng::Vec2{};
}

void BattleBot::fire() {
    if (held_ != Direction::None || !hands_.canPress()) return;
    // An empty gun reloads by itself; and a tap before the gun is ready again is wasted.
    if (ammo_ && *ammo_ <= 1) return;
    if (sinceShot_ < rhythm_ || tapPending_) return;
    hands_.down(kFireFinger, kFirePoint);
    hands_.up(kFireFinger, kFirePoint);
    stepsSinceShot_ = 0;
    tapPending_ = 3;
}

void BattleBot::learnRhythm(const ScreenView& view) {
    // A shot shows as a drop of the ammo bar. The player learns how soon the gun fires again: a tap that
    // fires at once shortens the wait a little, one that does nothing lengthens it.
    std::optional<float> ammo = view.barFill("Scrolbar_Green-ipad.png");
    const bool shot = ammo && ammo_ && *ammo < *ammo_ - 0.5f;
    ammo_ = ammo;
    ++sinceShot_;
    if (!tapPending_) return;
    if (shot) {
        if (sinceShot_ <= rhythm_ + 3) rhythm_ = std::max(Hands::kStepsBetweenPresses, rhythm_ - 1);
        sinceShot_ = 0;
        tapPending_ = 0;
    } else if (--tapPending_ == 0) {
        rhythm_ = std::min(60, rhythm_ + 2);
    }
}

void BattleBot::holdSaw(bool hold) {
    if (hold == sawHeld_) return;
    if (!hold) {
        hands_.up(kFireFinger, kFirePoint);
        sawHeld_ = false;
        return;
    }
    if (held_ != Direction::None || !hands_.canPress()) return;
    hands_.down(kFireFinger, kFirePoint);
    sawHeld_ = true;
}

void BattleBot::learnBullets(const ScreenView& view) {
    if (!hero_ || stepsSinceShot_ > 2) return;
    const eng::Vec2 c = hero_->centre();
    std::vector<float> rises;
    for (const Seen& b : view.named("Bullet.png")) {
        const eng::Vec2 p = b.centre();
        const float ahead = hero_->flipped ? c.x - p.x : p.x - c.x;
        if (ahead > 0 && ahead < 220 && std::fabs(p.y - c.y) < 120) rises.push_back(p.y - c.y);
    }
    if (!rises.empty()) bulletRise_ = rises;
}

bool BattleBot::safe(float heroY, float within) const {
    // The hero is hit where its body stands: 100 units high, a little below its centre.
    const float low = heroY - 63 - 10, high = heroY + 37 + 10;
    for (const Threat& t : danger_)
        if (t.seconds <= within && t.box.maxY() >= low && t.box.minY() <= high) return false;
    return true;
}

void BattleBot::lookForDanger(const ScreenView& view) {
    danger_.clear();
    if (!hero_) return;
    const float heroX = hero_->centre().x;
    std::map<const eng::Sprite*, float> now;
    for (const Seen& s : view.all()) {
        const std::string& p = s.picture;
        const bool zombieShot = p == "BulletBoss2.png" || p == "Ball.png" || p == "Bullet_Z4.png";
        if (zombieShot || p == "Bullet.png") {
            // What flies at the hero, and how soon it gets there. The zombies' bullets look like the hero's
            // own: they are the ones that fly towards it.
            const float x = s.centre().x, away = std::fabs(x - heroX);
            now[s.sprite] = x;
            auto before = lastX_.find(s.sprite);
            if (before == lastX_.end()) {
                if (zombieShot) danger_.push_back({s.box, away / 550});
                continue;
            }
            const float closing = (std::fabs(before->second - heroX) - away) * 60;  // units a second
            if (closing > 1) danger_.push_back({s.box, away / closing});
        } else if (p.starts_with("B_3_Gun_Shoot_")) {
            // The last boss fires four bullets from 45 units above its centre, to the side it faces.
            const float y = s.centre().y + 45;
            danger_.push_back({{{0, y - 20}, {1024, 40}}, 0.6f});
        } else if (p.starts_with("Boss_2_Gun_Shoot_")) {
            // Its burst leaves from its gun, 40 units below its centre, one bullet a second.
            const float y = s.centre().y - 40;
            danger_.push_back({{{0, y - 12}, {1024, 24}}, 0.6f});
        }
    }
    lastX_ = std::move(now);
}

float BattleBot::bulletRise() const {
    // Until the first shots show where they leave: a little below the hero's centre.
    if (bulletRise_.empty()) return -35;
    const auto [low, high] = std::minmax_element(bulletRise_.begin(), bulletRise_.end());
    return (*low + *high) / 2;
}

bool BattleBot::inFrontOf(const Seen& e, bool left) const {
    // A gun fires from its muzzle on: what is behind that is out of reach.
    const float x = hero_->centre().x;
    return left ? e.box.minX() < x - kMuzzle : e.box.maxX() > x + kMuzzle;
}

std::optional<float> BattleBot::shotAt(const Seen& target) const {
    const float rise = bulletRise(), heroY = hero_->centre().y;
    const float reach = target.box.size.height / 2 - std::min(40.0f, target.box.size.height / 2 - 10);
    std::optional<float> best;
    for (int step = 0; lowest_ + float(step) * 5 <= highest_; ++step) {
        const float y = lowest_ + float(step) * 5, bulletY = y + rise;
        if (std::fabs(bulletY - target.centre().y) > reach) continue;
        if (!safe(y)) continue;
        if (!best || std::fabs(y - heroY) < std::fabs(*best - heroY)) best = y;
    }
    return best;
}

void BattleBot::aimAndFire() {
    // Who to shoot: the zombie nearest to getting past, on either side of the hero; a boss comes before
    // those still far off, as it shields everyone behind it. One that cannot be hit from a height out of
    // the enemy's fire is passed over for the next. The one being aimed at is kept while nobody is much
    // nearer to getting past.
    const eng::Vec2 c = hero_->centre();
    const bool facingLeft = hero_->flipped;
    auto rank = [](const Seen& e) { return isBoss(e.picture) ? kBossBefore : e.centre().x; };
    std::vector<const Seen*> order;
    for (const Seen& e : enemies_) order.push_back(&e);
    std::sort(order.begin(), order.end(), [&](const Seen* a, const Seen* b) { return rank(*a) < rank(*b); });
    const Seen* target = nullptr;
    std::optional<float> wanted;
    bool left = false;
    for (const Seen* e : order) {
        // Which way the hero would shoot it: the way it faces, or turned round.
        const bool side = inFrontOf(*e, facingLeft) ? facingLeft : !facingLeft;
        if (!inFrontOf(*e, side)) continue;  // it stands on the hero
        std::optional<float> y = shotAt(*e);
        if (!y) continue;
        const bool keep = e->sprite == locked_ && (!target || rank(*e) < rank(*target) + kKeepAim);
        if (!target || keep) target = e, wanted = y, left = side;
        if (keep || !locked_) break;
    }
    locked_ = target ? target->sprite : nullptr;
    if (!target) {
        // Nothing can be hit safely: get out of the way.
        for (float d = 0; d < 600 && !wanted; d += 10) {
            for (float y : {c.y + d, c.y - d})
                if (!wanted && y >= lowest_ && y <= highest_ && safe(y)) wanted = y;
        }
        if (wanted && std::fabs(*wanted - c.y) > 8)
            return steer(*wanted > c.y ? Direction::Up : Direction::Down);
        return steer(Direction::None);
    }
    if (left != facingLeft) return steer(left ? Direction::Left : Direction::Right);  // turn round
    const float off = *wanted - c.y;
    const float slack = std::max(8.0f, std::min(20.0f, target->box.size.height / 2 - 30));
    if (std::fabs(off) > slack || !safe(c.y)) {
        // Not across a bullet's path: wait for it to pass.
        const float ahead = c.y + std::clamp(off, -60.0f, 60.0f);
        if (safe(c.y) && !safe(ahead, 0.35f)) return steer(Direction::None);
        return steer(off > 0 ? Direction::Up : Direction::Down);
    }
    steer(Direction::None);
    if (target->centre().x < 1000) fire();
}

void BattleBot::sawAt(const Seen& target) {
    if (sawHeld_) return;  // the saw is on; the caller lets go once nothing is in reach
    const eng::Vec2 c = hero_->centre(), t = target.centre();
    if (sawReach(*hero_).intersectsRect(target.box)) {
        // One that has stopped just out of reach (it bites at arm's length, where the saw only grazes
        // it): a step towards it.
        if (t.x - c.x > kSawDepth) return steer(Direction::Right);
        steer(Direction::None);
        holdSaw(true);
        return;
    }
    const float dy = t.y - c.y;
    if (std::fabs(dy) > 25 && !(c.y >= highest_ && dy > 0) && !(c.y <= lowest_ && dy < 0)) {
        steer(dy > 0 ? Direction::Up : Direction::Down);
    } else if (t.x < c.x - 20) {
        steer(Direction::Left);  // it got past: run after it
    } else if (t.x > c.x + 300 && c.x < kSawHomeX) {
        steer(Direction::Right);
    } else {
        steer(Direction::None);  // wait for it to walk in
    }
}

BattleBot::Result BattleBot::finish(bool won, double seconds) {
    Result result{won, 0, seconds};
    // The panel settles and the stars of this win grow in.
    hands_.seconds(3.0);
    ScreenView view(hands_.harness());
    if (won) {
        for (const Seen& s : view.named("Star_Color.png"))
            if (s.box.size.width > 1) ++result.stars;
    }
    if (auto ok = view.first("BT_Ok.png")) hands_.tap(ok->centre());
    hands_.seconds(0.5);
    return result;
}

std::optional<BattleBot::Result> BattleBot::play(double maxSeconds) {
    const long long start = hands_.stepsPlayed();
    const long long end = start + (long long)(maxSeconds * 60);
    while (hands_.stepsPlayed() < end) {
        ScreenView view(hands_.harness());
        const double seconds = double(hands_.stepsPlayed() - start) / 60.0;
        if (view.shows("BG_Victory.png") || view.shows("Defeat_BG.png")) {
            steer(Direction::None);
            holdSaw(false);
            return finish(view.shows("BG_Victory.png"), seconds);
        }
        if (view.shows("BG_W.png")) {
            // Level 1's welcome: its OK answers after a second.
            hands_.seconds(1.2);
            if (auto ok = ScreenView(hands_.harness()).first("BT_Ok.png")) hands_.tap(ok->centre());
            continue;
        }
        look(view);
        // A hero that does not move while the knob is held: let go and take it again.
        if (held_ != Direction::None && hero_ && ++heldSteps_ > 20) {
            const eng::Vec2 c = hero_->centre();
            if (std::fabs(c.x - heldFrom_.x) + std::fabs(c.y - heldFrom_.y) < 1) {
                // Held up or down near the edge of the street: that is as far as the hero goes. (Elsewhere
                // the screen did not take the touch: the mech takes none while it reloads.)
                if (held_ == Direction::Up && c.y > kHighestHero - kEdgeSlack)
                    highest_ = std::min(highest_, c.y);
                if (held_ == Direction::Down && c.y < kLowestHero + kEdgeSlack)
                    lowest_ = std::max(lowest_, c.y);
                steer(Direction::None);
            }
            heldSteps_ = 0;
            heldFrom_ = c;
        }
        learnBullets(view);
        learnRhythm(view);
        lookForDanger(view);
        ++stepsSinceShot_;
        if (hero_) {
            if (weapon_ == Weapon::Saw) {
                const Seen* aim = sawTarget();
                bool inReach = false;
                for (const Seen& e : enemies_) inReach = inReach || sawReach(*hero_).intersectsRect(e.box);
                // Let go when nothing is in reach, or to step up to one that stands too far for the saw.
                const bool tooFar = aim && aim->centre().x - hero_->centre().x > kSawDepth;
                if (sawHeld_ && (!inReach || tooFar)) holdSaw(false);
                if (aim) {
                    sawAt(*aim);
                } else {
                    const float x = hero_->centre().x;
                    steer(x > kSawHomeX + 40   ? Direction::Left
                          : x < kSawHomeX - 40 ? Direction::Right
                                               : Direction::None);
                }
            } else {
                aimAndFire();
            }
        }
        hands_.step();
    }
    steer(Direction::None);
    holdSaw(false);
    return std::nullopt;
}
