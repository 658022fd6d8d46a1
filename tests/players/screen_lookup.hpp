#pragma once

// Finding what a player sees in the running scene: the screen, the popup over it, and a button by its
// picture. Shared by the players, the kill driver, the fault tests and the benchmarks.

#include <string>

#include "harness/harness.hpp"
#include "popups/ring_alert.hpp"

// The screen the running scene shows (its first child), as one of the game's screens.
template <class T>
T* screenOf(Harness& h) {
    if (!h.scene() || h.scene()->children().empty()) return nullptr;
    return dynamic_cast<T*>(h.scene()->children().front().get());
}

// The popup over the running screen, if one is up.
inline RingAlert* popupOf(Harness& h) {
    if (!h.scene() || h.scene()->children().empty()) return nullptr;
    for (const auto& child : h.scene()->children().front()->children())
        if (auto* popup = dynamic_cast<RingAlert*>(child.get())) return popup;
    return nullptr;
}

// The first popup anywhere below `node`.
inline RingAlert* findPopup(const eng::Node* node) {
    for (const auto& child : node->children()) {
        if (auto* popup = dynamic_cast<RingAlert*>(child.get())) return popup;
        if (RingAlert* inner = findPopup(child.get())) return inner;
    }
    return nullptr;
}

// The picture a node shows: a sprite's own, or for a button the first of its state pictures.
inline std::string pictureOf(const eng::Node* node) {
    if (auto* sprite = dynamic_cast<const eng::Sprite*>(node))
        return sprite->texture() ? sprite->texture()->name() : std::string();
    for (const auto& child : node->children()) {
        std::string name = pictureOf(child.get());
        if (!name.empty()) return name;
    }
    return {};
}

// The first enabled button below `node` that shows `picture`.
inline eng::MenuItem* buttonShowing(eng::Node* node, const std::string& picture) {
    if (!node) return nullptr;
    if (auto* item = dynamic_cast<eng::MenuItemImage*>(node)) {
        if (item->isEnabled() && pictureOf(item) == picture) return item;
    }
    for (const auto& child : node->children())
        if (eng::MenuItem* found = buttonShowing(child.get(), picture)) return found;
    return nullptr;
}
