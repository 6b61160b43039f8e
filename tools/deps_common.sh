# The part of tools/web/deps.sh and tools/windows/deps.sh that is the same:
# Debian's source packages through a private apt, a cache keyed by what
# went into the build, one builder at a time. Sourced, not run.
#
# The caller sets, before sourcing:
#   deps_name    the cache's folder and the messages' prefix (web-deps, ...)
#   deps_tools   commands that must be installed
#   deps_script  the calling script (part of the cache key)
# then calls, in order:
#   deps_find "what else goes in the key..."   (exits with the prefix when built)
#   deps_build                                  (runs build_PACKAGE for each)
#
# The cache is ${XDG_CACHE_HOME:-~/.cache}/bramblejack/$deps_name/KEY, where
# KEY covers the source packages' versions, the compiler, the scripts and
# whatever the caller adds, so a new version or a changed recipe builds
# afresh and an unchanged one is found again. Sources come through apt with
# a private configuration (its own sources list with a deb-src line for
# bookworm main from the machine's own mirror, its own lists), so the
# machine's apt setup is never touched and no root is needed. Its lists are
# read again after a week, or at once with --refresh.

refresh=0
if [ "${1:-}" = "--refresh" ]; then refresh=1; fi

say() { echo "$deps_name: $*" >&2; }

for tool in $deps_tools apt-get dpkg-source flock autoreconf libtoolize; do
    if ! command -v "$tool" >/dev/null; then
        say "$tool is not installed"
        exit 1
    fi
done

root=${XDG_CACHE_HOME:-$HOME/.cache}/bramblejack/$deps_name
mkdir -p "$root"
# One builder at a time (./check, ./web and ./release may all ask); the
# others wait and then find its result.
exec 9>"$root/.lock"
flock 9

# --- the private apt ---------------------------------------------------------

apt=$root/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
          -o "Dir::State=$apt/state" -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
          -o "Debug::NoLocking=1")
# As root, apt would hand the downloads to its own user, who may not enter
# this folder.
if [ "$(id -u)" -eq 0 ]; then apt_opts+=(-o "APT::Sandbox::User=root"); fi

# The mirror the machine already uses for bookworm main.
mirror() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
        awk '$2 == "bookworm" && $3 == "main" && !found { print $1; found = 1 }'
}

setup_apt() {
    mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/lists/partial" "$apt/cache/archives/partial"
    local uri
    uri=$(mirror)
    if [ -z "$uri" ]; then
        say "no bookworm main in the machine's apt sources; deb.debian.org it is"
        uri=http://deb.debian.org/debian/
    fi
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    local signed=""
    if [ -f "$keyring" ]; then signed=" [signed-by=$keyring]"; fi
    echo "deb-src$signed $uri bookworm main" >"$apt/sources.list.new"
    if ! cmp -s "$apt/sources.list.new" "$apt/sources.list"; then
        mv "$apt/sources.list.new" "$apt/sources.list"
        refresh=1
    else
        rm "$apt/sources.list.new"
    fi
    if [ $refresh -eq 1 ] || [ ! -f "$apt/updated" ] || [ -n "$(find "$apt/updated" -mtime +7)" ]; then
        say "reading the source lists ($uri)"
        if apt-get "${apt_opts[@]}" update -qq >&2; then
            touch "$apt/updated"
        elif [ -f "$apt/updated" ]; then
            say "could not read them again; the lists of $(date -r "$apt/updated" +%F) it is"
        else
            exit 1
        fi
    fi
}

# version PACKAGE: the newest version of a source package in the lists.
version() {
    apt-cache "${apt_opts[@]}" showsrc --only-source "$1" 2>/dev/null |
        sed -n 's/^Version: //p' | sort -V | tail -n 1
}

packages="zlib libpng1.6 libbinio adplug libsdl2"

# deps_find EXTRA: sets prefix (and versions, key); when that prefix is
# complete, prints it and exits.
deps_find() {
    setup_apt
    versions=""
    local p v
    for p in $packages; do
        v=$(version "$p")
        if [ -z "$v" ]; then
            say "no source package $p in the lists"
            exit 1
        fi
        versions+="$p=$v "
    done
    key=$( { echo "$versions"; echo "$1"; cat "$deps_script" "${BASH_SOURCE[0]}"; } | sha256sum | cut -c1-16)
    prefix=$root/$key
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
    say "building $versions($1) into $prefix"
    # What a build stopped half-way left behind, under any key.
    local d
    for d in "$root"/*; do
        if [ -d "$d" ] && [ "$d" != "$apt" ] && [ ! -f "$d/.complete" ]; then rm -rf "$d"; fi
    done
    work=$root/$key.work
    mkdir -p "$work" "$prefix"
    started=$(date +%s)
    jobs=$(nproc 2>/dev/null || echo 2)
    log=$work/build.log
}

# run STEP COMMAND...: the command's output to the log, shown on failure.
run() {
    local step=$1
    shift
    say "$step (at $(( $(date +%s) - started )) s)"
    if ! "$@" >>"$log" 2>&1; then
        tail -n 60 "$log" >&2
        say "$step failed (whole log: $log)"
        exit 1
    fi
}

# fetch PACKAGE: unpacks its source into $work and enters it.
fetch() {
    (cd "$work" && run "fetching $1" apt-get "${apt_opts[@]}" source -qq "$1=$(version "$1")")
    # dpkg-source unpacks into SOURCE-UPSTREAMVERSION.
    cd "$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" -print -quit)"
}

# deps_build: each build_PACKAGE the caller defined, then marks the prefix
# complete and prints it.
deps_build() {
    local p
    for p in $packages; do
        "build_$p"
    done
    echo "$versions" >"$prefix/.complete"
    say "built in $(( $(date +%s) - started )) s"
    rm -rf "$work"
    echo "$prefix"
}
