/*
 * Shows buttons, runs their callbacks and finds which button lies under a point. Picture buttons
 * and toggles extend the base item: a picture button picks its visible picture again after each
 * change of state, and a toggle keeps several items as children with one of them visible.
 * Activation ends in the base item's activate(), which calls the callback with the item itself.
 */
#include "menu.hpp"

#include <algorithm>

namespace eng {

MenuItem::MenuItem() {
    setAnchorPoint({0.5f, 0.5f});
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may drop the last other reference to this item, for example by removing its
    // menu, so one is held until it returns.
    RefPtr<MenuItem> keepAlive(this);
    Callback callback = callback_;  // the callback may replace itself
    callback(this);
}

RefPtr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                            Callback cb) {
    return create(normal, selected, std::string(), std::move(cb));
}

RefPtr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                            const std::string& disabled, Callback cb) {
    RefPtr<MenuItemImage> item(new MenuItemImage);
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    if (!disabled.empty()) item->setDisabledImage(disabled);
    item->setCallback(std::move(cb));
    return item;
}

namespace {
// Replaces one of a button's state pictures; the pictures sit at the button's lower left corner.
void replacePicture(Node* item, RefPtr<Sprite>& slot, const std::string& file) {
    // The old picture has to leave the children before the slot is overwritten, or it would stay
    // on the button with nothing here to hide it.
    if (slot) slot->removeFromParent();
    slot = file.empty() ? nullptr : Sprite::create(file);
    // An empty file name just clears the slot.
    if (!slot) return;
    slot->setAnchorPoint({0, 0});
    slot->setOpacity(item->opacity());
    item->addChild(slot);
}
}  // namespace

void MenuItemImage::setNormalImage(const std::string& file) {
    replacePicture(this, normal_, file);
    // The normal picture alone decides the button's size; the other two never change it.
    setContentSize(normal_ ? normal_->contentSize() : Size{});
    refresh();
}

void MenuItemImage::setSelectedImage(const std::string& file) {
    replacePicture(this, selected_, file);
    refresh();
}

void MenuItemImage::setDisabledImage(const std::string& file) {
    replacePicture(this, disabled_, file);
    refresh();
}

void MenuItemImage::setEnabled(bool e) {
    MenuItem::setEnabled(e);
    refresh();
}

void MenuItemImage::selected() {
    MenuItem::selected();
    refresh();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    refresh();
}

void MenuItemImage::setOpacity(int o) {
    // Opacity is not inherited, so the button passes its own on to its pictures.
    MenuItem::setOpacity(o);
    for (auto* s : {normal_.get(), selected_.get(), disabled_.get()})
        if (s) s->setOpacity(o);
}

void MenuItemImage::refresh() {
    // One picture shows: disabled when there is one and the button is off, pressed while held, else normal.
    Sprite* shown = normal_.get();
    // A disabled button without a disabled picture falls through to the next test, so it shows the
    // selected or normal picture rather than nothing.
    if (!enabled_ && disabled_)
        shown = disabled_.get();
    else if (selected_ && isSelected())
        shown = selected_.get();
    for (auto* s : {normal_.get(), selected_.get(), disabled_.get()})
        if (s) s->setVisible(s == shown);
}

RefPtr<MenuItemToggle> MenuItemToggle::create(Callback cb, std::vector<RefPtr<MenuItem>> items) {
    RefPtr<MenuItemToggle> toggle(new MenuItemToggle);
    toggle->items_ = std::move(items);
    toggle->setCallback(std::move(cb));
    for (auto& item : toggle->items_) {
        item->setAnchorPoint({0, 0});
        item->setPosition(0, 0);
        toggle->addChild(item);
    }
    // Hides all items but the first and takes over its size; with no items it does nothing.
    toggle->setSelectedIndex(0);
    return toggle;
}

void MenuItemToggle::setSelectedIndex(int index) {
    if (items_.empty()) return;
    // Out-of-range requests go to the nearest end: with three items, 7 becomes 2 and -1 becomes 0.
    index_ = std::clamp(index, 0, int(items_.size()) - 1);
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->setVisible(int(i) == index_);
    setContentSize(items_[size_t(index_)]->contentSize());
}

MenuItem* MenuItemToggle::selectedItem() const {
    return items_.empty() ? nullptr : items_[size_t(index_)].get();
}

void MenuItemToggle::activate() {
    if (!enabled_) return;
    // The switch comes before the callback, which therefore sees the new choice. After the last
    // item it wraps: with three items, index 2 goes to (2 + 1) % 3 = 0. The enabled test above is
    // needed because the base class makes its own only after this switch.
    if (!items_.empty()) setSelectedIndex((index_ + 1) % int(items_.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    // The pressed state is passed on because the visible picture belongs to the child item, not to
    // the toggle.
    if (auto* item = selectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (auto* item = selectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool e) {
    MenuItem::setEnabled(e);
    // Hidden items are switched too, so that a later change of index shows one in the right state.
    for (auto& item : items_) item->setEnabled(e);
}

RefPtr<Menu> Menu::create(std::vector<RefPtr<MenuItem>> items) {
    RefPtr<Menu> menu = make<Menu>();
    for (auto& item : items) menu->addItem(std::move(item));
    return menu;
}

void Menu::addItem(RefPtr<MenuItem> item, int z, int tag) {
    addChild(std::move(item), z, tag);
}

void Menu::onEnter() {
    Layer::onEnter();
}

void Menu::onExit() {
    // Lets go of a button still held when the menu leaves the scene, so that it does not come back
    // looking pressed.
    if (tracked_) tracked_->unselected();
    tracked_ = nullptr;
    trackedFinger_ = -1;
    Layer::onExit();
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
    // Item rectangles are compared in the menu's own space, so the point is converted once up
    // front.
    Vec2 local = convertToNodeSpace(worldPoint);
    auto& items = children();
    // Topmost first: the reverse of the drawing order.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // Children that are not menu items, and hidden or disabled items, are passed over, so an
        // enabled item beneath them can still be hit.
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

}  // namespace eng
