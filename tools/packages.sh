# Debian packages the project builds, tests and runs with; sourced by ./test and ./run.
PROJECT_PACKAGES=(
  build-essential cmake ninja-build clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev
  qt6-base-dev  # Core, Gui, Widgets and PrintSupport
  freeradius-utils oathtool python3-pyrad python3-aiosmtpd iproute2 poppler-utils
)

# Installs whichever of the packages are missing.
install_missing_packages() {
  local missing=()
  for pkg in "${PROJECT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}
