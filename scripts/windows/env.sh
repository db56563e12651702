# Shared settings of the Windows build scripts; sourced, not run.
# The folders may be moved with QUORVELL_WINDOWS_BUILD_DIR, QUORVELL_WINDOWS_DEPS and
# QUORVELL_WINEPREFIX; the number of compile jobs with QUORVELL_JOBS.

repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win_build_dir=${QUORVELL_WINDOWS_BUILD_DIR:-$repo_dir/build-windows}
win_deps_dir=${QUORVELL_WINDOWS_DEPS:-$win_build_dir/deps}
win_prefix_dir=$win_deps_dir/prefix
win_toolchain=$repo_dir/cmake/mingw-w64-x86_64.cmake
win_triplet=x86_64-w64-mingw32
juce_dir=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
# Parallel compile jobs (QUORVELL_JOBS; default: every core).
win_jobs=${QUORVELL_JOBS:-$(nproc)}

# A Wine prefix of our own, never the user's: created once, then reused.
export WINEPREFIX=${QUORVELL_WINEPREFIX:-$win_build_dir/wine}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or Gecko installers; no menu entries of the host's desktop for the Start-menu links
# the installer tests make (winemenubuilder).
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

win_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64
    libz-mingw-w64-dev
    wine wine64
    dpkg-dev ninja-build
)

# Starts a wineserver in our prefix that stays until stop_wine (creating the prefix on first use),
# so that every test process does not pay for Wine's start-up. The first Wine program of a fresh
# server starts Wine's background services, which inherit its output: start them here, detached
# from any pipe, or a test listing read through a pipe would wait for them.
# A prefix is made, or mended, by Wine's update of it, which copies Wine's DLLs into it; the first
# update on a machine where Wine was just installed was seen to leave them out and still mark the
# prefix as up to date, so every program failed with "could not load kernel32.dll". Without its
# time stamp Wine updates the prefix again.
start_wine() {
    mkdir -p "$WINEPREFIX"
    local tries=0
    until [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; do
        if (( ++tries > 3 )); then
            echo "could not make the Wine prefix $WINEPREFIX" >&2
            return 1
        fi
        echo "Creating the Wine prefix $WINEPREFIX"
        rm -f "$WINEPREFIX/.update-timestamp"
        wineboot -i >/dev/null 2>&1 </dev/null || true
        wineserver -w
    done
    wineserver -p 2>/dev/null || true  # already running: keep it
    wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

stop_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
