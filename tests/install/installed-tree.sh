#!/usr/bin/env bash
# installed-tree.sh BUILD BINDIR DATADIR GUI: installs BUILD into BUILD/install-test/prefix, then
# runs the installed vk6 from a scratch folder outside the build tree and checks what it writes.
set -euo pipefail
build=$1 bindir=$2 datadir=$3 gui=$4
prefix=$build/install-test/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

[ -f "$prefix/$datadir/twpvk6/enzan.sys" ] || fail "enzan.sys is not in the share folder"
[ ! -e "$prefix/$bindir/enzan.sys" ] || fail "enzan.sys is beside the installed programs"
for program in vk6 vk62sim; do
    [ -x "$prefix/$bindir/$program" ] || fail "$program is not installed"
done
[ -f "$prefix/$datadir/mime/packages/twpvk6.xml" ] || fail "the project file type is not installed"
if [ "$gui" = 1 ]; then
    for file in "$bindir/twpvk6" "$datadir/applications/twpvk6.desktop" \
        "$datadir/icons/hicolor/scalable/apps/twpvk6.svg" \
        "$datadir/icons/hicolor/256x256/apps/twpvk6.png" \
        "$datadir/metainfo/org.example.twpvk6.metainfo.xml"; do
        [ -e "$prefix/$file" ] || fail "$file is not installed"
    done
fi

# The udev rule: the loader cable's ids, the seat's access, before logind's 73-seat-late.rules.
rule=$prefix/lib/udev/rules.d/70-twpvk6-loader-cable.rules
[ -f "$rule" ] || fail "the udev rule is not installed"
grep -Eq '^SUBSYSTEM=="tty", ATTRS\{idVendor\}=="067b", ATTRS\{idProduct\}=="2303", TAG\+="uaccess"$' \
    "$rule" || fail "the udev rule does not name the loader cable for the seat"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$rule" || fail "udevadm verify refuses the rule"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset TWPVK6_ENZAN
"$prefix/$bindir/vk6" new x.VK6 || fail "vk6 new"
[ "$(stat -c %s x.VK6)" = 13398 ] || fail "x.VK6 is not a project file"
"$prefix/$bindir/vk6" render x.VK6 x.png || fail "vk6 render"
[ "$(head -c 8 x.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "x.png is no PNG"
echo "installed tree: vk6 new and vk6 render work from $prefix"
