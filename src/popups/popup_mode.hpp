#pragma once

#include "engine/geometry.hpp"

class RingAlert;

// One dialog built inside the popup frame. The frame creates the mode that AlertIndex names, calls build()
// once during its own set-up, and forwards the events that a mode may care about; a mode overrides only
// those it answers. The frame owns the mode, so the mode may keep a plain reference to it.
class PopupMode {
  public:
    explicit PopupMode(RingAlert& frame) : frame_(frame) {}
    virtual ~PopupMode() = default;
    PopupMode(const PopupMode&) = delete;
    PopupMode& operator=(const PopupMode&) = delete;

    // Builds the mode's nodes on the frame (after the backdrop).
    virtual void build() = 0;
    // Brings the shown state in line with the saved keys (the frame has reloaded the balances).
    virtual void refresh() {}
    // A touch-down that no button claimed, in the popup's node space.
    virtual void touchDown(eng::Vec2 point) {}
    // Every 0.01 s while the game loop runs (the frame has reloaded CoinVal).
    virtual void tick() {}
    // The page buttons (the frame has played the click).
    virtual void next() {}
    virtual void back() {}

  protected:
    RingAlert& frame_;
};
