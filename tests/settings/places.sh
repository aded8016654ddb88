# Sourced after tests/gtk/person.sh by the Settings desktop test and the typing and GTK benchmarks: where a
# person clicks in the main window (980 wide, fitted to its panel), found from a screenshot of it. Settings → AI
# is scrolled to its end, so the places of its fields count from the window's bottom.

click_main_input() { xdotool mousemove --window "$1" 490 175 click 1; }

# The selected rail row wears a bar at its left in the theme's accent edge (the accent darkened to read at 3:1).
rail_bar='srgb(192,107,62)'
# Waits (bounded) until the rail row at the given height in the window is the selected one.
rail_selected() {
  for _ in $(seq 30); do [ "$(pixel "$1" 9 "$2")" = "$rail_bar" ] && return 0; sleep 0.1; done
  return 1
}
settings_on_ai() { rail_selected "$1" 124; }
# The gear (Settings opens on AI while nobody is signed in), the OpenAI card, and the pane scrolled to its end
# with the mouse wheel; the card, once chosen, is filled with the accent's soft tint.
open_openai_settings() {
  click_gear "$1"
  settings_on_ai "$1" || return 1
  xdotool mousemove --window "$1" 400 375 click 1
  for _ in $(seq 30); do [ "$(pixel "$1" 240 350)" != 'srgb(255,255,255)' ] && break; sleep 0.1; done
  xdotool mousemove --window "$1" 580 400 click --repeat 15 --delay 30 5
  sleep 0.5
}
from_bottom() {
  local height
  IFS='x' read -r _ height < <(window_size "$1")
  xdotool mousemove --window "$1" "$2" $((height - $3)) click 1
}
click_api_key_field() { from_bottom "$1" 800 327; }
click_save_key() { from_bottom "$1" 252 290; }
click_token_cap_field() { from_bottom "$1" 790 550; }
