# Debian packages the project builds, tests and runs with; sourced by ./test and ./run.
PROJECT_PACKAGES=(
  build-essential cmake ninja-build clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev
  qt6-base-dev  # Core, Gui, Widgets and PrintSupport
  qt6-qpa-plugins  # Qt's VNC platform, the console of a server without a display
  fonts-liberation  # the sans face the forms are drawn with (the metrics of Arial)
  freeradius-utils oathtool python3-pyrad python3-aiosmtpd iproute2 poppler-utils
  vncsnapshot imagemagick  # a VNC client's picture of the console, and its measure
)

# Installs whichever of the packages are missing, then the sanitizer run-time
# of the clang that is installed, whatever its version.
install_missing_packages() {
  install_packages_if_missing "${PROJECT_PACKAGES[@]}"
  local clang_major
  clang_major=$(clang -dumpversion | cut -d. -f1)
  install_packages_if_missing "libclang-rt-$clang_major-dev"
}

# Installs those of the named packages that are missing, as root or through
# sudo.
install_packages_if_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}. Run as root: apt-get install ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  # sudo drops the caller's environment, so the front end is set behind it.
  if ! "${sudo[@]}" apt-get update -qq ||
     ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; then
    [ ${#sudo[@]} -gt 0 ] &&
      echo "Could not install through sudo: ${missing[*]}. Run as root: apt-get install ${missing[*]}" >&2
    return 1
  fi
}
