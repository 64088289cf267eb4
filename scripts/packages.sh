# Installs the Debian packages Falbrix needs that are missing; sourced by ./run and ./test.
falbrix_packages=(
  cmake ninja-build g++ pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libzip-dev libexpat1-dev libcsv-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev
  qt6-base-dev libqt6svg6-dev qt6-charts-dev qt6-svg-dev libgl-dev libsodium-dev
  xvfb xauth fonts-liberation poppler-utils desktop-file-utils shared-mime-info
)

falbrix_install_packages() {
  local missing=()
  local p
  for p in "${falbrix_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}
