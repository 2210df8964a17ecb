#!/usr/bin/env bash
# The Debian package: scripts/package builds it; lintian, desktop-file-validate and appstreamcli
# find nothing wrong; it holds what a desktop needs; apt-get installs it; the installed program
# shows its first screen as in tests/reference under Xvfb, and the headless frame after a click;
# it answers --version; a purge leaves nothing of it.
# Needs root (CI runs as root); elsewhere it is skipped.
# Usage: package_test.sh SOURCE_DIR VERSION RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source_dir=$(realpath "$1") version=$2 render_reference=$(realpath "$3")
if [ "$(id -u)" != 0 ]; then
  [ -n "${CI:-}" ] && fail "the package test needs root"
  echo "package test skipped: it installs a package and needs root"
  exit 77
fi
for tool in dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || fail "no $tool: run scripts/install-deps test"
done
if dpkg-query -W -f='${Status}' tokinura 2>/dev/null | grep -q installed; then
  fail "tokinura is installed already; purge it first (apt-get purge tokinura)"
fi
start_session
trap 'kill $(jobs -p) 2>/dev/null || true; kill $XVFB_PID 2>/dev/null || true
      apt-get purge -y -qq tokinura >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

"$source_dir/scripts/package" "$work/out" >package.log 2>&1 || { cat package.log; fail "scripts/package failed"; }
deb=$work/out/tokinura_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

# The package's fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tokinura ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), not $version"
[ "$(field Architecture)" = amd64 ] || fail "architecture $(field Architecture)"
depends=$(field Depends)
for needed in 'libc6 (>= ' 'libsdl2-2.0-0 (>= ' 'libfreetype6 (>= ' 'libfontconfig1 (>= ' 'libx11-6' \
    'libibus-1.0-5 (>= ' 'libglib2.0-0 (>= ' 'fonts-ipafont-gothic' 'libxkbcommon0 (>= ' \
    'libdecor-0-plugin-1-cairo'; do
  grep -qF "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

# lintian: no error and no warning.
lintian --fail-on error,warning "$deb" >lintian.txt 2>&1 ||
  { cat lintian.txt; fail "lintian"; }
if grep -E '^[EW]: ' lintian.txt; then fail "lintian reports errors or warnings"; fi

# What a desktop needs, checked in the package's own files.
dpkg-deb -x "$deb" tree
for file in usr/bin/tokinura usr/share/applications/tokinura.desktop \
    usr/share/icons/hicolor/scalable/apps/tokinura.svg usr/share/man/man1/tokinura.1.gz \
    usr/share/man/ja/man1/tokinura.1.gz \
    usr/share/doc/tokinura/copyright usr/share/doc/tokinura/changelog.gz; do
  [ -s "tree/$file" ] || fail "the package lacks /$file"
done
for size in 16 24 32 48 64 128 256; do
  icon=tree/usr/share/icons/hicolor/${size}x$size/apps/tokinura.png
  [ -s "$icon" ] || fail "the package lacks the ${size} px icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "the $size px icon is $(identify -format '%wx%h' "$icon")"
done
desktop-file-validate tree/usr/share/applications/tokinura.desktop || fail "desktop-file-validate"
metainfo=$(ls tree/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" >appstream.txt 2>&1 || { cat appstream.txt; fail "appstreamcli validate"; }
for wanted in '<summary>' '<summary xml:lang="ja">' '<p xml:lang="ja">' '<screenshot type="default">' \
    "<release version=\"$version\"" '<launchable type="desktop-id">tokinura.desktop</launchable>'; do
  grep -qF "$wanted" "$metainfo" || fail "the AppStream metadata lacks $wanted"
done
zcat tree/usr/share/doc/tokinura/changelog.gz | head -n1 | grep -qF "tokinura ($version)" ||
  fail "the changelog is not of version $version"
grep -q '^License: Expat' tree/usr/share/doc/tokinura/copyright || fail "the copyright file names no MIT (Expat) licence"
grep -qF "$(sed -n 5p "$source_dir/LICENSE")" tree/usr/share/doc/tokinura/copyright ||
  fail "the copyright file does not hold the licence of LICENSE"
zcat tree/usr/share/man/man1/tokinura.1.gz | grep -qF "tokinura $version" || fail "the manual page is not of version $version"
zcat tree/usr/share/man/ja/man1/tokinura.1.gz | grep -qF "tokinura $version" ||
  fail "the Japanese manual page is not of version $version"
# Both pages render without a warning, as lintian and man see them.
for page in tree/usr/share/man/man1/tokinura.1.gz tree/usr/share/man/ja/man1/tokinura.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l tree/usr/share/man/ja/man1/tokinura.1.gz 2>/dev/null |
  grep -q 'ユーザーとディスプレイごとに 1 つだけ' || fail "the Japanese manual page does not render its text"
grep -qx 'Name=Tokinura' tree/usr/share/applications/tokinura.desktop || fail "the desktop entry's Name"
grep -qx 'Name\[ja\]=トキヌラ' tree/usr/share/applications/tokinura.desktop ||
  fail "the desktop entry's Japanese Name"

# Installed with apt-get, as a user would.
(cd out && apt-get install -y -qq "./$(basename "$deb")") >install.log 2>&1 || { cat install.log; fail "apt-get install"; }
dpkg-query -W -f='${Status}' tokinura | grep -q 'install ok installed' || fail "not installed"
[ "$(/usr/bin/tokinura --version)" = "tokinura $version" ] || fail "installed --version: $(/usr/bin/tokinura --version)"
man -w tokinura >/dev/null 2>&1 || fail "man finds no page for tokinura"
# Its input method modules come from the package's own folder, never from where it was built.
code=0
IBUS_ADDRESS=unix:path=$work/no-daemon LD_DEBUG=files \
  timeout 5 /usr/bin/tokinura 2>loader.txt || code=$?
[ "$code" = 124 ] || fail "the installed program ended with $code"
loaded=$(sed -n 's/.*file=\([^ ]*tokinura-ibus\.so\) .*generating link map.*/\1/p' loader.txt)
[ -n "$loaded" ] && [[ "$(realpath "$loaded")" == /usr/lib/tokinura/* ]] || fail "the installed program loaded its IBus module from '$loaded'"
installed_files=$(dpkg -L tokinura)

# The installed program: its first screen and a click on plus, pixel for pixel.
/usr/bin/tokinura &
pid=$!
wid=$(wait_window $pid)
xdotool windowfocus --sync "$wid" mousemove 0 0
sleep 0.3
screenshot "$wid" start.png
differing=$(differing_pixels start.png "$REFERENCES/start.png")
[ "$differing" = 0 ] || fail "the installed program's first screen: $differing pixels differ from its reference frame"
click_at "$wid" 230 350
xdotool mousemove --window "$wid" 600 450
sleep 0.3
screenshot "$wid" one_left.png
"$render_reference" one_left.ppm 0 0 1
[ "$(differing_pixels one_left.png one_left.ppm)" = 0 ] || fail "after a click on plus: $(differing_pixels one_left.png one_left.ppm) pixels differ"
press_key "$wid" Escape
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"

# Purged: no file, no record.
apt-get purge -y -qq tokinura >purge.log 2>&1 || { cat purge.log; fail "apt-get purge"; }
if dpkg-query -W -f='${Status}' tokinura 2>/dev/null | grep -qv 'not-installed'; then
  fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' tokinura)"
fi
while read -r path; do
  if [ -f "$path" ]; then fail "$path is left after the purge"; fi
done <<<"$installed_files"
left=$(find /usr /etc /var/lib/dpkg/info -name '*tokinura*' 2>/dev/null)
[ -z "$left" ] || fail "left after the purge: $left"
echo "Debian package: 1 passed, 0 failed"
