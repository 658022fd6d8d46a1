#pragma once

#include <array>

#include "common/screen.hpp"
#include "engine/label.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"

// The level map: fifteen level boards with each level's best stars, the star total, a flying object that
// pays the "Ufo" quest when touched, and buttons for the shop, the quests, the library, the sound, the
// main menu and two social posts. A touched board opens the pre-level loadout (the shop popup), the
// level-locked popup when the level before it has not been won, or, for levels 6, 11 and 15, the quest
// popup while the level's quest gate is not met. The map draws no lock. The map's own quests (kills and
// stars) are settled each time the map is set up.
class ChooseBunch3 : public Screen {
  public:
    static constexpr int kLevels = 15;

    static eng::RefPtr<ChooseBunch3> create();

    int GetStar();
    void LoadAllItem();
    void AddStar();
    void QuestUpdate();
    // The popup-closed poll, every 0.01 s: gives the map its touches and buttons back.
    void CheckUpdate();
    void TouchOnSprite();
    void SoundCheck();

    // Buttons.
    void OnShop();
    void OnQuestes();
    void OnLibrary();
    void OnSound();
    void OnBack();
    void OnFB();
    void OnTwiter();

    // What the map shows (for tests and the popups that sit on it).
    eng::Sprite* levelBoard(int level) const { return levelBoards_[level - 1].get(); }
    eng::Sprite* boardStar(int level, int star) const { return boardStars_[level - 1][star - 1].get(); }
    int starTotal() const { return starTotal_; }
    eng::Sprite* flyingObject() const { return flyingObject_.get(); }
    eng::Label* starCounterLabel() const { return starCounterLabel_.get(); }
    eng::Menu* bottomMenu() const { return bottomMenu_.get(); }
    eng::Menu* sideMenu() const { return sideMenu_.get(); }

    enum ButtonId { Shop, Quests, Library, Sound, Back, Facebook, Twitter, kButtonCount };
    eng::MenuItemImage* button(ButtonId id) const { return buttons_[id].get(); }

  protected:
    bool build() override;
    void onTouchBegan(eng::Vec2 point) override;

  private:
    // The map's side of the popup protocol, after the caller has written AlertIndex and its flags.
    void openPopup();
    void onBoardTouched(int level);
    eng::RefPtr<eng::MenuItemImage> makeButton(ButtonId id);

    int starTotal_ = 0;
    std::array<eng::RefPtr<eng::MenuItemImage>, kButtonCount> buttons_;
    eng::RefPtr<eng::Menu> sideMenu_, bottomMenu_;
    eng::RefPtr<eng::Sprite> background_, starCounter_, flyingObject_;
    std::array<eng::RefPtr<eng::Sprite>, kLevels> levelBoards_, starBoards_;
    std::array<std::array<eng::RefPtr<eng::Sprite>, 3>, kLevels> boardStars_;
    eng::RefPtr<eng::Label> starCounterLabel_;
};
