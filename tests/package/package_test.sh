#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it into a scratch root (never the
# real system: dpkg works on a private admin folder), checks the installed binaries' hardening
# and the installed launcher, starts the installed program the way the desktop's menu starts
# it, for one dry-run sync against a loopback server, then purges the package and checks that
# nothing of it is left but the user's own log.
#
#   package_test.sh CPACK BUILD_DIR WORK_DIR DAYTIME_SERVER FORTIFIED
# FORTIFIED is "yes" for a build with libc's checked calls (an optimised one without sanitizers,
# which replace those very calls), "no" otherwise.
set -euo pipefail
cpack=$1 build=$2 work=$3 daytime_server=$4 fortified=$5
app_id=io.github.quellmoor.Quellmoor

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
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $work/out: ${debs[*]}"
deb=${debs[0]}
dpkg-deb --info "$deb"

depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libglib2.0-0; do
    [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done

echo "== lintian (errors and warnings fail, and so does any binary built without hardening)"
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "${lintian_status:-0}" -eq 0 ] || fail "lintian found errors or warnings"
! grep -q ': hardening-no-' "$work/lintian.log" ||
    fail "lintian found binaries built without hardening"

echo "== install into $work/root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/var/log" "$root/etc"
touch "$root/var/lib/dpkg/status"
before=$(cd "$root" && find . | sort)
dpkg=(dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-depends)
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
[ "$(id -u)" -eq 0 ] || dpkg+=(--force-not-root)
# Nothing of the machine's own dpkg database is consulted, so the libraries count as missing.
"${dpkg[@]}" --install "$deb"

packaged=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|; s|/$||' | sort)
installed=$(cd "$root" && find usr -mindepth 0 | sed 's|^|/|' | sort)
[ "$packaged" = "$installed" ] ||
    fail "installed files differ from the package: $(diff <(echo "$packaged") <(echo "$installed"))"
for file in usr/bin/quellmoor "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    usr/share/doc/quellmoor/copyright usr/share/man/man1/quellmoor.1.gz; do
    [ -f "$root/$file" ] || fail "not installed: /$file"
done

echo "== hardening of the installed program and its private modules"
mapfile -t modules < <(find "$root/usr/lib" -type f -name 'libquellmoor-*.so')
[ ${#modules[@]} -eq 2 ] || fail "expected two private modules: ${modules[*]}"
# Debian 12's C start files carry no control-flow marks, so no program linked against them can;
# everything else must hold.
fortify=()
[ "$fortified" = yes ] || fortify=(--nofortify)
hardening-check --nocfprotection "${fortify[@]}" "${modules[@]}" ||
    fail "hardening-check: not hardened"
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
python3 "$daytime_server" "$work/port" 7 &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
[ -s "$work/port" ] || fail "the loopback server did not start"
port=$(cat "$work/port")
# The menu runs the Exec line, its field codes stand for nothing here, with the user's PATH.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop" | sed 's/ *%[a-zA-Z]//g')
read -r -a command <<<"$exec_line"
menu_path="$root/usr/bin:/usr/bin:/bin"
program=$(PATH=$menu_path command -v "${command[0]}") || fail "Exec program not found: $exec_line"
[ "$program" = "$root/usr/bin/quellmoor" ] || fail "Exec starts $program, not the installed program"
# As a user runs it: one who does not own the installed files. As root that is nobody; a
# user's own scratch install is made read-only for the run instead.
user=$work/user
mkdir -p "$user/home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$user"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    chmod -R a-w "$root/usr"
fi
status=0
output=$("${as_user[@]}" env -i PATH="$menu_path" HOME="$user/home" XDG_STATE_HOME="$user/state" \
    LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/quellmoor-test-bus \
    "${command[@]}" --sync --dry-run --server "127.0.0.1:$port" 2>&1) || status=$?
[ "$(id -u)" -eq 0 ] || chmod -R u+w "$root/usr"
echo "$output"
[ "$status" -eq 0 ] || fail "the installed program failed ($status)"
# The server sends whole seconds and the program reads its clock a moment later, so a second
# boundary between the two gives one second less.
[[ $output =~ "Query Complete with "[67]" seconds time difference" ]] ||
    fail "no difference of 7 seconds (or 6, across a second boundary) reported"
log=$user/state/quellmoor/log.dat
[ -f "$log" ] || fail "no log in the state folder: $(find "$work" -name log.dat)"
now=$(cd "$root" && find usr | sed 's|^|/|' | sort)
[ "$now" = "$installed" ] || fail "the program wrote into the installed tree: \
$(diff <(echo "$installed") <(echo "$now"))"

echo "== purge"
"${dpkg[@]}" --remove quellmoor
# Nothing of a package without configuration files is kept after a removal.
left=$("${dpkg[@]}" --status quellmoor 2>/dev/null | sed -n 's/^Status: //p') || true
[ -z "$left" ] || [ "$left" = "deinstall ok not-installed" ] ||
    fail "after a removal dpkg still keeps quellmoor ($left)"
"${dpkg[@]}" --purge quellmoor
# The root is as it was before, but for dpkg's own records.
after=$(cd "$root" && find . -not -path './var/lib/dpkg/*' -not -path './var/log/*' | sort)
[ "$after" = "$(grep -v '^\./var/lib/dpkg/\|^\./var/log/' <<<"$before")" ] ||
    fail "left behind after purge: $(diff <(echo "$before") <(echo "$after"))"
[ -f "$log" ] || fail "the purge removed the user's log"
echo "package built, clean in lintian, installed, run and purged"
