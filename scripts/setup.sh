# Shared set-up of ./play and ./check: installs missing Debian packages, then configures and builds.
# Sourced, not run: expects ROOT (the checkout) and BUILD (the build folder) to be set.

play_packages=(
  cmake ninja-build pkg-config g++
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libpugixml-dev libx11-dev
  librsvg2-dev libcairo2-dev libmp3lame-dev libjpeg-dev
  fonts-lobstertwo fonts-leckerli-one
)
check_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libmpg123-dev default-jdk-headless clang-format git
  xvfb xdotool libxtst-dev openbox x11-utils
)

# Installs whichever of the given packages are missing, saying so first.
ensure_packages() {
  local missing=()
  local status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures once, then builds; ninja prints its progress.
build_game() {
  local extra=("$@")
  if [[ ! -f $BUILD/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "${extra[@]}" >/dev/null
  elif ((${#extra[@]})); then
    cmake "$BUILD" "${extra[@]}" >/dev/null
  fi
  cmake --build "$BUILD"
}
