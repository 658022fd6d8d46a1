#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layer.hpp"
#include "sprite.hpp"

namespace eng {

// A button of a Menu. Activates when a finger that went down on it lifts on it.
class MenuItem : public Node {
  public:
    using Callback = std::function<void(MenuItem* sender)>;
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    virtual void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void activate();
    Rect rect() const { return boundingBox(); }

  protected:
    MenuItem();
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// A button drawn with pictures for its normal, pressed and (optionally) disabled states.
class MenuItemImage : public MenuItem {
  public:
    static RefPtr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                        Callback cb = {});
    static RefPtr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, Callback cb = {});
    void setNormalImage(const std::string& file);
    void setSelectedImage(const std::string& file);
    void setDisabledImage(const std::string& file);
    void setEnabled(bool e) override;
    void selected() override;
    void unselected() override;
    void setOpacity(int o) override;

  private:
    void refresh();
    RefPtr<Sprite> normal_, selected_, disabled_;
};

// A button that cycles through several items (such as sound on / sound off) on each press.
class MenuItemToggle : public MenuItem {
  public:
    static RefPtr<MenuItemToggle> create(Callback cb, std::vector<RefPtr<MenuItem>> items);
    int selectedIndex() const { return index_; }
    void setSelectedIndex(int index);
    MenuItem* selectedItem() const;
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool e) override;

  private:
    std::vector<RefPtr<MenuItem>> items_;
    int index_ = 0;
};

// Holds buttons. It claims the touches that land on its visible, enabled items, so screen listeners never
// see them. Its position defaults to (0, 0) and items are placed in its coordinates.
class Menu : public Layer {
  public:
    static RefPtr<Menu> create(std::vector<RefPtr<MenuItem>> items = {});
    void addItem(RefPtr<MenuItem> item, int z = 0, int tag = kNoTag);
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    void onEnter() override;
    void onExit() override;

  private:
    friend class EventDispatcher;
    MenuItem* itemAt(Vec2 worldPoint) const;
    bool enabled_ = true;
    RefPtr<MenuItem> tracked_;
    int trackedFinger_ = -1;
};

}  // namespace eng
