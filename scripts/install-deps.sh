#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# With package names as arguments, installs those alone when missing.
set -euo pipefail

packages=(
    # build
    cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libxkbcommon-dev libgl-dev
    libglib2.0-dev libicu-dev
    # build: sd-bus, the D-Bus client the clock setter asks the time service through
    libsystemd-dev
    # build: international host names in their ASCII form, for the command line without Qt
    libidn2-dev
    # build: the core's JSON library, and the core's tests, which need no Qt
    nlohmann-json3-dev doctest-dev
    # run
    fonts-liberation2 dbus
    # test: a real X server with a window manager and a tray host, a private D-Bus with a mock
    # time service, locale sources, desktop file checks, capability dropping
    xvfb openbox trayer xdotool x11-utils imagemagick python3-dbusmock locales libc-bin
    desktop-file-utils appstream util-linux clang-format
    # test: the stacks of a desktop test's window manager when it stops answering
    gdb
    # the Debian package: cpack computes Depends with dpkg-shlibdeps and file; lintian checks it,
    # hardening-check (devscripts) its binaries
    dpkg-dev file lintian devscripts
    # test: the accessibility bus and a client that reads it as a screen reader does
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # test: a real screen reader, its speech captured through a speech-dispatcher module of our own
    orca speech-dispatcher
    # benchmarks: the X client library they watch windows with, the nc they race, callgrind
    libxcb1-dev netcat-openbsd valgrind
    # benchmarks: the JSON tool the history command is raced against
    jq
    # test: a Wayland session: a headless compositor, XWayland, and Qt's Wayland platform
    weston xwayland qt6-wayland
    # test: an accelerated clock for the program alone
    faketime
    # test: a system call held up, to widen the window between two writers of the log
    strace
    # test: the real systemd-timedated, run on a private bus without the right to set the clock
    systemd
    # test: a real panel's notification area, with its legacy X11 tray and its StatusNotifierItems
    lxqt-panel
    # fuzzing with libFuzzer (QUELLMOOR_FUZZ)
    clang libclang-rt-14-dev
    # Windows build: the cross compiler with the posix thread model, and Wine, which the test
    # suite runs the Windows build's tests under
    g++-mingw-w64-x86-64-posix wine64
)
[ $# -eq 0 ] || packages=("$@")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
