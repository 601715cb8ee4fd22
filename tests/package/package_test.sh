#!/usr/bin/env bash
# Builds the two Debian packages, the command line (quellmoor-cli) and the window on top of it
# (quellmoor), checks them with lintian, and installs them into a scratch root (never the real
# system: dpkg works on a private admin folder). The command line alone first: its files, a
# dry-run sync against a loopback server, --version, and the one line that says the window is
# not installed. Then the window: the installed binaries' hardening and launcher, and the
# installed program started the way the desktop's menu starts it, for one dry-run sync. Then
# the window package is removed, and the command line must still work; last the command line
# is purged too, and nothing of either may be left but the user's own log. Last, the two replace
# the single package of the versions before, in one upgrade.
#
#   package_test.sh CPACK BUILD_DIR WORK_DIR DAYTIME_SERVER FORTIFIED
# FORTIFIED is "yes" for a build with libc's checked calls (an optimised one without sanitizers,
# which replace those very calls), "no" otherwise.
set -euo pipefail
cpack=$1 build=$2 work=$3 daytime_server=$4 fortified=$5
app_id=io.github.quellmoor.Quellmoor
cli_package=quellmoor-cli
window_package=quellmoor

for tool in dpkg dpkg-deb dpkg-shlibdeps lintian hardening-check desktop-file-validate; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (apt-get install dpkg-dev lintian devscripts" \
            "desktop-file-utils)"
        exit 77
    fi
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
server_pid=
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true' EXIT

echo "== cpack -G DEB"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the packages"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 2 ] || fail "expected two .deb in $work/out: ${debs[*]}"
cli_deb= window_deb=
for deb in "${debs[@]}"; do
    dpkg-deb --info "$deb"
    name=$(dpkg-deb --field "$deb" Package)
    case $name in
    "$cli_package") cli_deb=$deb ;;
    "$window_package") window_deb=$deb ;;
    *) fail "unexpected package $name in $deb" ;;
    esac
    # No maintainer scripts at all: nothing calls ldconfig, and a removal leaves nothing.
    scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' |
        grep -xE 'preinst|postinst|prerm|postrm|triggers|config' || true)
    [ -z "$scripts" ] || fail "$name has maintainer scripts: $scripts"
done
[ -n "$cli_deb" ] && [ -n "$window_deb" ] ||
    fail "expected the packages $cli_package and $window_package: ${debs[*]}"

version=$(dpkg-deb --field "$window_deb" Version)
[ "$(dpkg-deb --field "$cli_deb" Version)" = "$version" ] ||
    fail "the packages' versions differ: $(dpkg-deb --field "$cli_deb" Version) and $version"
cli_depends=$(dpkg-deb --field "$cli_deb" Depends)
window_depends=$(dpkg-deb --field "$window_deb" Depends)
echo "$cli_package Depends: $cli_depends"
echo "$window_package Depends: $window_depends"
# A package's Depends as one name a line.
depended_on() { sed 's/([^)]*)//g; s/|/,/g' <<<"$1" | tr ',' '\n' | tr -d ' ' | sort -u; }
if depended_on "$cli_depends" | grep -qx "$window_package"; then
    fail "$cli_package depends on $window_package: $cli_depends"
fi
[[ ", $window_depends," == *", $cli_package (= $version),"* ]] ||
    fail "$window_package does not depend on $cli_package (= $version): $window_depends"
[[ ", $window_depends," == *", libqt6widgets6 "* ]] ||
    fail "$window_package does not depend on Qt Widgets: $window_depends"
[[ ", $cli_depends," == *", libc6 "* ]] || fail "$cli_package lacks libc6: $cli_depends"
# The clock module asks the time service through sd-bus; nothing of the command line is Qt,
# so that a server installs it without any.
[[ ", $cli_depends," == *", libsystemd0 "* ]] || fail "$cli_package lacks libsystemd0: $cli_depends"
cli_qt=$(depended_on "$cli_depends" | grep -i '^libqt' || true)
[ -z "$cli_qt" ] || fail "$cli_package depends on Qt: $(tr '\n' ' ' <<<"$cli_qt")"
for library in libc6 libqt6core6 libqt6widgets6 libglib2.0-0; do
    [[ ", $cli_depends, $window_depends," == *", $library "* ]] ||
        fail "neither package depends on $library: $cli_depends; $window_depends"
done

echo "== lintian (errors and warnings fail, and so does any binary built without hardening)"
lintian --pedantic --display-info --fail-on error,warning "$cli_deb" "$window_deb" \
    >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "${lintian_status:-0}" -eq 0 ] || fail "lintian found errors or warnings"
! grep -q ': hardening-no-' "$work/lintian.log" ||
    fail "lintian found binaries built without hardening"

root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/var/log" "$root/etc"
touch "$root/var/lib/dpkg/status"
before=$(cd "$root" && find . | sort)
dpkg=(dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-depends)
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
[ "$(id -u)" -eq 0 ] || dpkg+=(--force-not-root)

# The files of packages, as dpkg lists them in the root.
contents_of() {
    for deb in "$@"; do
        dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|; s|/$||'
    done | sort -u
}
installed_files() { (cd "$root" && find usr -mindepth 0 | sed 's|^|/|' | sort); }
expect_installed() { # what, the packages that should make up the root's /usr
    local expected now
    expected=$(contents_of "${@:2}")
    now=$(installed_files)
    [ "$expected" = "$now" ] || fail "$1: the installed files differ from the packages':
$(diff <(echo "$expected") <(echo "$now"))"
}
package_state() { "${dpkg[@]}" --status "$1" 2>/dev/null | sed -n 's/^Status: //p' || true; }

echo "== the loopback server"
python3 "$daytime_server" "$work/port" 7 &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
[ -s "$work/port" ] || fail "the loopback server did not start"
port=$(cat "$work/port")

# The installed program runs as a user runs it: one who does not own the installed files. As
# root that is nobody; a user's own scratch install is made read-only for each run instead.
menu_path="$root/usr/bin:/usr/bin:/bin"
user=$work/user
mkdir -p "$user/home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$user"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
log=$user/state/quellmoor/log.dat
# Sets output and status. The menu, as a shell, runs the program with the user's PATH.
run_installed() {
    local before_run
    before_run=$(installed_files)
    [ "$(id -u)" -eq 0 ] || chmod -R a-w "$root/usr"
    status=0
    output=$("${as_user[@]}" env -i PATH="$menu_path" HOME="$user/home" \
        XDG_STATE_HOME="$user/state" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
        DBUS_SESSION_BUS_ADDRESS=disabled: \
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/quellmoor-test-bus "$@" 2>&1) ||
        status=$?
    [ "$(id -u)" -eq 0 ] || chmod -R u+w "$root/usr"
    echo "\$ $* ($status)"
    echo "$output"
    [ "$(installed_files)" = "$before_run" ] || fail "$1 wrote into the installed tree: \
$(diff <(echo "$before_run") <(installed_files))"
}
expect_dry_run_sync() { # the program's name or path, then what runs it
    rm -f "$log"
    run_installed "$@" --sync --dry-run --server "127.0.0.1:$port"
    [ "$status" -eq 0 ] || fail "the installed program failed ($status)"
    # The server sends whole seconds and the program reads its clock a moment later, so a
    # second boundary between the two gives one second less.
    [[ $output =~ "Query Complete with "[67]" seconds time difference" ]] ||
        fail "no difference of 7 seconds (or 6, across a second boundary) reported"
    [ -f "$log" ] || fail "no log in the state folder: $(find "$work" -name log.dat)"
}
expect_window_not_installed() {
    run_installed quellmoor
    [ "$status" -eq 70 ] || fail "without $window_package, the window ended with $status"
    [ "$(wc -l <<<"$output")" -eq 1 ] || fail "not one line without $window_package"
    [[ $output == "The window is not installed ("*"/libquellmoor-window.so is missing)"* ]] ||
        fail "the line does not say that the window is not installed"
    [[ $output == *" package $window_package."* ]] ||
        fail "the line does not name the package $window_package"
}

echo "== install $cli_package alone into $root"
# Nothing of the machine's own dpkg database is consulted, so the libraries count as missing.
"${dpkg[@]}" --install "$cli_deb"
expect_installed "$cli_package alone" "$cli_deb"
for file in usr/bin/quellmoor "usr/share/doc/$cli_package/copyright" \
    "usr/share/doc/$cli_package/changelog.Debian.gz" usr/share/man/man1/quellmoor.1.gz; do
    [ -f "$root/$file" ] || fail "not installed by $cli_package: /$file"
done
mapfile -t modules < <(find "$root/usr/lib" -type f -name 'libquellmoor-*.so')
[ "${modules[*]##*/}" = libquellmoor-clock.so ] ||
    fail "$cli_package should bring the clock module alone: ${modules[*]}"

echo "== the command line alone"
run_installed quellmoor --version
# The program names its major and minor version, the package the whole upstream one.
[ "$status" -eq 0 ] && [[ $output =~ ^Quellmoor\ [0-9]+\.[0-9]+$ ]] &&
    [[ ${version%-*}. == "${output#Quellmoor }."* ]] ||
    fail "--version of $cli_package alone ($status) does not fit the package's $version: $output"
expect_dry_run_sync quellmoor
expect_window_not_installed

echo "== install $window_package"
"${dpkg[@]}" --install "$window_deb"
expect_installed "both packages" "$cli_deb" "$window_deb"
for file in "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/48x48/apps/$app_id.png" "usr/share/doc/$window_package/copyright" \
    "usr/share/doc/$window_package/changelog.Debian.gz"; do
    [ -f "$root/$file" ] || fail "not installed by $window_package: /$file"
done
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch the installed $app_id.desktop"

echo "== hardening of the installed program and its private modules"
mapfile -t modules < <(find "$root/usr/lib" -type f -name 'libquellmoor-*.so')
[ ${#modules[@]} -eq 2 ] || fail "expected two private modules: ${modules[*]}"
# Debian 12's C start files carry no control-flow marks, so no program linked against them can;
# everything else must hold.
fortify=()
[ "$fortified" = yes ] || fortify=(--nofortify)
window_module=$(printf '%s\n' "${modules[@]}" | grep '/libquellmoor-window\.so$') ||
    fail "no window module among ${modules[*]}"
clock_module=$(printf '%s\n' "${modules[@]}" | grep '/libquellmoor-clock\.so$') ||
    fail "no clock module among ${modules[*]}"
hardening-check --nocfprotection "${fortify[@]}" "$window_module" ||
    fail "hardening-check: the window module is not hardened"
# The clock module is built with the window module's flags, whose checked calls above show that
# they took; its only calls on fortification's list are the standard C++ library's own copies
# (memcpy, memmove through the compiler's built-ins), which fortification never sees, so it
# holds no checked call for hardening-check to find, and that one test is left out for it.
hardening-check --nocfprotection --nofortify "$clock_module" ||
    fail "hardening-check: the clock module is not hardened"
# The program is built with the same flags as the modules, whose checked calls above show that
# they took; but each of its own calls that fortification could check has a length the compiler
# proves safe, so it holds no checked call for hardening-check to find, and that one test is left
# out for it alone.
hardening-check --nocfprotection --nofortify "$root/usr/bin/quellmoor" ||
    fail "hardening-check: the program is not hardened"

echo "== the installed launcher"
validation=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1) ||
    fail "desktop-file-validate: $validation"
[ -z "$validation" ] || fail "desktop-file-validate has advice: $validation"

echo "== start it from its desktop entry"
# The menu runs the Exec line, its field codes stand for nothing here, with the user's PATH.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop" | sed 's/ *%[a-zA-Z]//g')
read -r -a command <<<"$exec_line"
program=$(PATH=$menu_path command -v "${command[0]}") || fail "Exec program not found: $exec_line"
[ "$program" = "$root/usr/bin/quellmoor" ] || fail "Exec starts $program, not the installed program"
expect_dry_run_sync "${command[@]}"

echo "== remove $window_package: the command line stays"
"${dpkg[@]}" --remove "$window_package"
# Nothing of a package without configuration files is kept after a removal.
left=$(package_state "$window_package")
[ -z "$left" ] || [ "$left" = "deinstall ok not-installed" ] ||
    fail "after a removal dpkg still keeps $window_package ($left)"
[ "$(package_state "$cli_package")" = "install ok installed" ] ||
    fail "removing $window_package took $cli_package with it"
expect_installed "after $window_package was removed" "$cli_deb"
expect_dry_run_sync quellmoor
expect_window_not_installed

echo "== purge"
"${dpkg[@]}" --remove "$cli_package"
left=$(package_state "$cli_package")
[ -z "$left" ] || [ "$left" = "deinstall ok not-installed" ] ||
    fail "after a removal dpkg still keeps $cli_package ($left)"
"${dpkg[@]}" --purge "$cli_package" "$window_package"
# The root is as it was before, but for dpkg's own records.
after=$(cd "$root" && find . -not -path './var/lib/dpkg/*' -not -path './var/log/*' | sort)
[ "$after" = "$(grep -v '^\./var/lib/dpkg/\|^\./var/log/' <<<"$before")" ] ||
    fail "left behind after purge: $(diff <(echo "$before") <(echo "$after"))"
[ -f "$log" ] || fail "the purge removed the user's log"

echo "== upgrade from the single package"
# Before the split, one package named $window_package held all of the files of both, and the
# command line's package takes some of them over. Its likeness: the two packages' files in one,
# with the documents of $window_package alone, at the last version before the split.
single=$work/single
mkdir -p "$single/DEBIAN"
for deb in "$cli_deb" "$window_deb"; do dpkg-deb --extract "$deb" "$single"; done
rm -r "$single/usr/share/doc/$cli_package" "$single/usr/share/lintian/overrides/$cli_package"
replaced=$(dpkg-deb --field "$cli_deb" Replaces)
[[ $replaced =~ ^"$window_package (<< "([^\)]+)")"$ ]] ||
    fail "$cli_package does not replace the files of an older $window_package: '$replaced'"
split_version=${BASH_REMATCH[1]}
[ "$(dpkg-deb --field "$cli_deb" Breaks)" = "$replaced" ] ||
    fail "$cli_package does not break the older $window_package that it replaces"
dpkg --compare-versions "$split_version" le "$version" ||
    fail "$cli_package replaces $window_package up to $split_version, after its own $version"
# The single package's last version: the split's upstream version, its first Debian release.
old_version=${split_version%-*}-1
dpkg --compare-versions "$old_version" lt "$split_version" ||
    fail "no version of the single package before the split at $split_version"
cat >"$single/DEBIAN/control" <<CONTROL
Package: $window_package
Version: $old_version
Architecture: $(dpkg-deb --field "$window_deb" Architecture)
Maintainer: $(dpkg-deb --field "$window_deb" Maintainer)
Description: the single package before the split
CONTROL
dpkg-deb --build --root-owner-group "$single" "$work/single.deb" >/dev/null
upgraded=$work/upgraded
mkdir -p "$upgraded/var/lib/dpkg/updates" "$upgraded/var/lib/dpkg/info" "$upgraded/var/log"
touch "$upgraded/var/lib/dpkg/status"
upgrade_dpkg=(dpkg --root="$upgraded" --log="$upgraded/var/log/dpkg.log" --force-depends)
[ "$(id -u)" -eq 0 ] || upgrade_dpkg+=(--force-not-root)
"${upgrade_dpkg[@]}" --install "$work/single.deb" >/dev/null 2>&1 ||
    fail "the single package does not install"
# As apt upgrades: both new packages in one run, letting dpkg unconfigure the old package that
# the first one breaks until the second one replaces it.
"${upgrade_dpkg[@]}" --auto-deconfigure --install "$cli_deb" "$window_deb" >"$work/upgrade.log" 2>&1 ||
    { grep -v 'depends on\|is not installed' "$work/upgrade.log"; fail "the upgrade failed"; }
for package in "$cli_package" "$window_package"; do
    state=$("${upgrade_dpkg[@]}" --status "$package" | sed -n 's/^Status: //p')
    [ "$state" = "install ok installed" ] || fail "after the upgrade $package is $state"
done
expected=$(contents_of "$cli_deb" "$window_deb")
now=$(cd "$upgraded" && find usr -mindepth 0 | sed 's|^|/|' | sort)
[ "$expected" = "$now" ] || fail "after the upgrade the files differ from the packages':
$(diff <(echo "$expected") <(echo "$now"))"

echo "packages built, clean in lintian, installed alone and together, run, removed and purged;" \
    "they replace the single package in an upgrade"
