# Shared by ./play and ./check: installs what is missing on a Debian machine
# and configures the build. Sourced, not run.

BUILD_PACKAGES="build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev libadplug-dev"
CHECK_PACKAGES="clang libclang-rt-dev emscripten node-terser autoconf automake libtool chromium firefox-esr webkit2gtk-driver xvfb xauth xdotool evilwm openbox x11-utils imagemagick sox adplay desktop-file-utils groff-base man-db g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 dpkg-dev zip unzip brotli stress-ng"
# The Debian packages (tools/deb.sh): Debian's build and check tools, and
# systemd-analyze to rate the board's unit; the installed board's test
# (tests/deb/installed_board.sh) talks to it with curl and traces it with
# strace. Their Build-Depends are in BUILD_PACKAGES and BOARD_PACKAGES, the
# page's in WEB_PACKAGES; no fakeroot (Rules-Requires-Root: no).
DEB_PACKAGES="debhelper dpkg-dev lintian appstream systemd curl strace"
# The shared top ten's server (board/), its tests' PostgreSQL and brotli
# decoder, and faketime to move a test board's clock to the end of a day.
BOARD_PACKAGES="libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev zlib1g-dev libseccomp-dev postgresql libbrotli-dev faketime"
# The browser build: emscripten (node comes with it), the autotools that
# some of its libraries' sources need, terser for the page's scripts and
# brotli for the site's compressed copies.
WEB_PACKAGES="build-essential cmake pkg-config emscripten autoconf automake libtool node-terser brotli"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing PACKAGE...: apt-get only what dpkg doesn't already have.
install_missing() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# configure DIR [cmake options...]: once; later builds are incremental.
configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    fi
}

JOBS=$(nproc 2>/dev/null || echo 2)
