/*
 * Works the menus by looking for pictures in a fresh ScreenView and tapping their centres through
 * hands_; no screen state is remembered between calls. A card is found by its picture, and its
 * button, price or bar by the distance from the card's centre. Buying and upgrading look at the
 * screen again after a short wait to learn whether the tap worked. The shop methods need the shop
 * to be open already, and the public hero methods turn to the card's page before they look for it.
 */
#include "campaign/campaign_player.hpp"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The gun cards' pictures, in colour (bought or affordable) and grey, cards 1 to 6.
constexpr std::array<const char*, 7> kGunColour = {"",
                                                   "Gun_Cutter_0.png",
                                                   "Gun_Yellow_5.png",
                                                   "Gun_SkyBlue_2.png",
                                                   "Gun_Red_3.png",
                                                   "Gun_Violate_4.png",
                                                   "Gun_Green_1.png"};
// Indexed by card number like the table above. gunCard() reads it only for cards above 1, so the
// first two entries are never looked up.
constexpr std::array<const char*, 7> kGunGrey = {"",
                                                 "",
                                                 "Gun_Yellow_5_Back.png",
                                                 "Gun_SkyBlue_2_Back.png",
                                                 "Gun_Red_3_Back.png",
                                                 "Gun_Violate_4_Back.png",
                                                 "Gun_Green_1_Back.png"};
// The hero cards' pictures, cards 1 to 5 and the robot card.
constexpr std::array<const char*, 7> kHeroColour = {
    "",           "Commando_4.png", "Commando_3.png", "Commando_5.png", "Commando_1.png", "Commando_2.png",
    "Robot_6.png"};
// heroCard() reads this for cards above 1 only, as gunCard() does with the grey guns.
constexpr std::array<const char*, 7> kHeroGrey = {"",
                                                  "",
                                                  "Commando_Back_W_3.png",
                                                  "Commando_Back_W_5.png",
                                                  "Commando_Back_W_1.png",
                                                  "Commando_Back_W_2.png",
                                                  "Robot_Back_W_6.png"};

// Keeps the digits and drops everything else, so "1,250" gives 1250. It would also turn "7/18"
// into 718, so a text with two numbers has to be cut first, as questsDone() does. Text without a
// digit gives nullopt, not 0.
std::optional<int> number(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.empty()) return std::nullopt;
    return std::atoi(digits.c_str());
}

float distance(eng::Vec2 a, eng::Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// Time here is game steps, 60 to the second: the default 5 seconds are at most 300 steps. A
// picture that already shows returns at once, without a step.
bool CampaignPlayer::waitFor(const std::string& picture, double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
        if (look().shows(picture)) return true;
        hands_.step();
    }
    // The last step may have brought the picture up after the loop's final look.
    return look().shows(picture);
}

// True means that the picture was there and was tapped, not that the screen answered; callers look
// again for that.
bool CampaignPlayer::tapPicture(const std::string& picture) {
    auto seen = look().first(picture);
    if (!seen) return false;
    hands_.tap(seen->centre());
    return true;
}

void CampaignPlayer::toLevelMap() {
    if (onMainMenu()) {
        hands_.seconds(0.6);  // the title drops in
        tapPicture("BT_Play-ipad.png");
    }
    waitFor("N_B_1_1.png");
    hands_.seconds(0.3);
}

// Looks anew on each pass because the object moves. It counts as caught when its picture is gone
// five steps after the tap; otherwise the hunt goes on. A pass with a tap takes several steps, so
// the hunt can outlast the seconds given.
bool CampaignPlayer::catchFlyingObject(double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
        if (auto ufo = look().first("Gallexy.png")) {
            hands_.tap(ufo->centre());
            hands_.step(5);
            if (!look().shows("Gallexy.png")) return true;
        }
        hands_.step();
    }
    return false;
}

CampaignPlayer::Opened CampaignPlayer::pickLevel(int level) {
    // Every fifth level has a boss board: level 10 looks for "Boss_N_Bord_10_1.png", level 7 for
    // "N_B_7_1.png".
    const std::string board = level % 5 == 0 ? "Boss_N_Bord_" + std::to_string(level) + "_1.png"
                                             : "N_B_" + std::to_string(level) + "_1.png";
    if (!tapPicture(board)) return Opened::Nothing;
    hands_.seconds(0.5);
    // One view serves all three checks, so they judge the same moment.
    ScreenView view = look();
    if (view.shows("BG_A_Shop-ipad.png")) return Opened::Shop;
    if (view.shows("BG_A_Quests-ipad.png")) return Opened::Quests;
    if (view.shows("DU_BT_Ok.png")) return Opened::Locked;
    return Opened::Nothing;
}

// Takes the first label less than 80 design points from the star's centre; nullopt when there is
// no star, no such label or no digit in it.
std::optional<int> CampaignPlayer::mapStarTotal() const {
    ScreenView view = look();
    auto star = view.first("Star-ipad.png");
    if (!star) return std::nullopt;
    for (const auto& t : view.texts())
        if (distance(t.centre, star->centre()) < 80) return number(t.text);
    return std::nullopt;
}

// Several cards can show the same button picture, so the closest one inside the radius is taken.
// At equal distance the one seen first stays.
std::optional<Seen> CampaignPlayer::near(const std::string& picture, eng::Vec2 at, float within) const {
    std::optional<Seen> best;
    const std::vector<Seen> all = look().named(picture);
    for (const Seen& s : all) {
        float d = distance(s.centre(), at);
        if (d < within && (!best || d < distance(best->centre(), at))) best = s;
    }
    return best;
}

// Coins and stars stay 0 when the plate or their label is not shown, so a zero can also mean that
// the shop is not open.
CampaignPlayer::Balance CampaignPlayer::balance() const {
    Balance b;
    ScreenView view = look();
    auto plate = view.first("BT_$ & Stra-ipad.png");
    if (!plate) return b;
    // The coins are written on the upper half of the plate, the stars on the lower.
    for (const auto& t : view.texts()) {
        if (!plate->box.containsPoint(t.centre)) continue;
        // Design y grows upwards, so a label above the plate's centre is the coins. One without
        // digits changes nothing.
        if (auto n = number(t.text)) (t.centre.y > plate->centre().y ? b.coins : b.stars) = *n;
    }
    return b;
}

std::optional<Seen> CampaignPlayer::gunCard(int card) const {
    ScreenView view = look();
    if (auto s = view.first(kGunColour[card])) return s;
    if (card > 1) return view.first(kGunGrey[card]);
    return std::nullopt;
}

bool CampaignPlayer::gunBought(int card) const {
    // A bought card shows its upgrade button instead of its buy button.
    auto c = gunCard(card);
    return c && near("BT_Plus_Sign.png", c->centre(), 110).has_value();
}

// True only once the upgrade button has replaced the buy button, so a tap that bought nothing
// gives false.
bool CampaignPlayer::buyGun(int card) {
    auto c = gunCard(card);
    if (!c) return false;
    auto buy = near("Buy.png", c->centre(), 110);
    if (!buy) return false;  // greyed: not enough coins
    hands_.tap(buy->centre());
    hands_.seconds(0.3);
    return gunBought(card);
}

std::optional<int> CampaignPlayer::upgradePrice(int card) const {
    auto c = gunCard(card);
    if (!c) return std::nullopt;
    auto board = near("Text_Bord.png", c->centre(), 60);
    if (!board) return std::nullopt;
    const ScreenView view = look();
    for (const auto& t : view.texts())
        if (board->box.containsPoint(t.centre)) return number(t.text);
    return std::nullopt;
}

int CampaignPlayer::upgradeLevel(int card) const {
    auto c = gunCard(card);
    if (!c) return 0;
    // Each step fills about a sixth of the bar under the card.
    const ScreenView view = look();
    // A fill of 50 gives 50 / 16.55 = 3.02, level 3, and a full bar gives 6.04, level 6. Rounding
    // absorbs the small excess.
    for (const auto& bar : view.bars())
        if (bar.picture == "Buy_1_2.png" && distance(bar.centre, c->centre()) < 110)
            return int(std::lround(bar.fill / 16.55f));
    return 0;
}

bool CampaignPlayer::upgradeGun(int card) {
    auto c = gunCard(card);
    if (!c) return false;
    auto plus = near("BT_Plus_Sign.png", c->centre(), 110);
    auto price = upgradePrice(card);
    // The empty price is tested before it is read. A price equal to the coins still passes.
    if (!plus || !price || *price > balance().coins) return false;
    // Read before the tap, since a drop in coins is the proof that the upgrade was bought.
    const int before = balance().coins;
    hands_.tap(plus->centre());
    hands_.seconds(0.3);
    return balance().coins < before;
}

bool CampaignPlayer::chooseGun(int card) {
    auto c = gunCard(card);
    if (!c) return false;
    hands_.tap(c->centre());
    hands_.seconds(0.2);
    return true;
}

void CampaignPlayer::heroPage(int page) {
    // The next button shows on the first page, and back (to the first page) on the second.
    if (page == 1 && look().shows("BT_Next-ipad.png")) tapPicture("BT_Next-ipad.png");
    // The back button may be tapped only on the second page: closeShop() uses the same picture on
    // the first page to leave the shop.
    if (page == 0 && !look().shows("BT_Next-ipad.png")) tapPicture("R_BT_Back-ipad.png");
    hands_.seconds(0.2);
}

// Sees only the page that is showing, so callers must call heroPage() first.
std::optional<Seen> CampaignPlayer::heroCard(int card) const {
    ScreenView view = look();
    if (auto s = view.first(kHeroColour[card])) return s;
    if (card > 1) return view.first(kHeroGrey[card]);
    return std::nullopt;
}

bool CampaignPlayer::heroBought(int card) {
    heroPage(card <= 3 ? 0 : 1);
    auto c = heroCard(card);
    // The mark is sought around a point 96 below the card's centre, as y grows upwards; buyHero()
    // looks for the buy button around the same point.
    return c && near("Done.png", c->centre() - eng::Vec2{0, 96}, 70).has_value();
}

bool CampaignPlayer::buyHero(int card) {
    heroPage(card <= 3 ? 0 : 1);
    auto c = heroCard(card);
    if (!c) return false;
    auto buy = near("Buy.png", c->centre() - eng::Vec2{0, 96}, 90);
    if (!buy) return false;
    hands_.tap(buy->centre());
    hands_.seconds(0.3);
    return heroBought(card);
}

// True says that the card was found and tapped, not that the game accepted the hero.
bool CampaignPlayer::chooseHero(int card) {
    heroPage(card <= 3 ? 0 : 1);
    auto c = heroCard(card);
    if (!c) return false;
    hands_.tap(c->centre());
    hands_.seconds(0.2);
    return true;
}

void CampaignPlayer::play() {
    // closeQuests() taps the same picture, so what this does depends on the screen that is open.
    tapPicture("BT_A_Library_Next-ipad.png");
    hands_.seconds(0.2);
}

void CampaignPlayer::closeShop() {
    // From the second page the back button would only return to the first, so the page is turned
    // before the tap that closes the shop.
    heroPage(0);
    tapPicture("R_BT_Back-ipad.png");
    waitFor("N_B_1_1.png");
    hands_.seconds(0.3);
}

std::optional<int> CampaignPlayer::questsDone() const {
    const ScreenView view = look();
    for (const auto& t : view.texts()) {
        auto slash = t.text.find("/18");
        // Cuts "7/18" to "7" before the digits are gathered.
        if (slash != std::string::npos) return number(t.text.substr(0, slash));
    }
    return std::nullopt;
}

bool CampaignPlayer::tapQuestRow(const std::string& rowPicture) {
    return tapPicture(rowPicture);
}

void CampaignPlayer::closeQuests() {
    tapPicture("BT_A_Library_Next-ipad.png");
    hands_.seconds(0.3);
}

std::optional<BattleBot::Result> CampaignPlayer::fight(BattleBot::Weapon weapon, double maxSeconds) {
    BattleBot bot(hands_, weapon);
    auto result = bot.play(maxSeconds);
    // Gives the map up to 3 seconds to return; the battle's result is handed back whether or not
    // it shows.
    waitFor("N_B_1_1.png", 3);
    return result;
}
