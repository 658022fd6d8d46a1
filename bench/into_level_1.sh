# Sourced by the window benchmarks. From the main menu into Level 1 as a player goes: play, the board of
# level 1, the loadout's play button, the welcome's OK. The caller defines click X Y, a click at a design
# point (1024 x 768, origin bottom left) of its window.
into_level_1() {
  click 680 135
  sleep 1.5
  click 90 230
  sleep 1.5
  click 910 70
  sleep 2
  click 675 241
  sleep 1
}
