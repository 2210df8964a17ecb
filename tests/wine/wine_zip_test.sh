#!/usr/bin/env bash
# The Windows zip: the program, LICENSE.txt and a Japanese read-me that Notepad shows as meant
# (UTF-8 with a byte order mark, CR LF), names marked UTF-8; the program's version resource
# carries the project's version. Unzipped into a fresh Wine prefix, the program does the
# operator's whole job from there and writes its Log.txt there. It takes no options on Windows:
# arguments (a file dropped on it, --help) are passed over and the window opens as usual.
# Usage: wine_zip_test.sh ZIP VERSION SOURCE_DIR RENDER_REFERENCE
source "$(dirname "$0")/../window/xvfb_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
zip=$(realpath "$1") version=$2 source_dir=$(realpath "$3") render_reference=$(realpath "$4")
readme="はじめにお読みください.txt"
[ -x "$render_reference" ] || fail "$render_reference is missing: build the dev preset first (scripts/build dev)"
command -v wine >/dev/null || fail "no wine: run scripts/install-deps test"
[ "$(basename "$zip")" = "tokinura-$version-windows-x64.zip" ] || fail "zip name $(basename "$zip")"

# The zip's entries, from its central directory: name and whether it is marked UTF-8.
entries=$(perl -e '
  local $/; open(my $f, "<:raw", $ARGV[0]) or die; my $zip = <$f>;
  while ($zip =~ /PK\x01\x02/g) {
    my $at = pos($zip) - 4;
    my ($flags) = unpack("v", substr($zip, $at + 8, 2));
    my ($length) = unpack("v", substr($zip, $at + 28, 2));
    printf "%s %s\n", substr($zip, $at + 46, $length), ($flags & 0x800) ? "utf8" : "-";
  }' "$zip")
expected=$(printf '%s\n' "tokinura.exe -" "LICENSE.txt -" "$readme utf8")
[ "$(sort <<<"$entries")" = "$(sort <<<"$expected")" ] || fail "zip entries: $entries"

start_wine
folder=$WINEPREFIX/drive_c/tokinura
mkdir -p "$folder"
(cd "$folder" && LC_ALL=C.UTF-8 cmake -E tar xf "$zip") || fail "the zip does not unpack"

# The read-me: a byte order mark, UTF-8, every line ending CR LF, and what a user needs.
[ "$(head -c 3 "$folder/$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the read-me has no byte order mark"
iconv -f UTF-8 -t UTF-8 "$folder/$readme" >/dev/null || fail "the read-me is not UTF-8"
text_lines_end_crlf() {
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ] || return 1
  ! LC_ALL=C grep -aq $'[^\r]$\|^$' "$1"
}
text_lines_end_crlf "$folder/$readme" || fail "the read-me's lines do not all end CR LF"
for wanted in "バージョン $version" "A と K とスペース" "2 を押す" "1～9,999,999" "2～99" "Esc" \
    "Log.txt" "＋の箱" "－の箱" "LICENSE.txt"; do
  grep -qF "$wanted" "$folder/$readme" || fail "the read-me does not say $wanted"
done
text_lines_end_crlf "$folder/LICENSE.txt" || fail "LICENSE.txt's lines do not all end CR LF"
[ "$(tr -d '\r' <"$folder/LICENSE.txt")" = "$(cat "$source_dir/LICENSE")" ] || fail "LICENSE.txt is not LICENSE"

# The version resource: the fixed numbers and the version strings.
resource=$(perl -e '
  local $/; open(my $f, "<:raw", $ARGV[0]) or die; my $exe = <$f>;
  $exe =~ /\xBD\x04\xEF\xFE/g or die "no fixed version information\n";
  my ($fms, $fls, $pms, $pls) = unpack("V4", substr($exe, pos($exe) + 4, 16));
  printf "file %d.%d.%d.%d product %d.%d.%d.%d\n", $fms >> 16, $fms & 0xFFFF, $fls >> 16,
    $fls & 0xFFFF, $pms >> 16, $pms & 0xFFFF, $pls >> 16, $pls & 0xFFFF;
  for my $key ("FileVersion", "ProductVersion") {
    my $wide = join("", map { $_ . "\0" } split(//, $key)) . "\0\0";
    $exe =~ /\Q$wide\E(?:\0\0)?((?:[^\0]\0)*)\0\0/ or die "no $key\n";
    (my $value = $1) =~ s/\0//g;
    print "$key $value\n";
  }' "$folder/tokinura.exe") || fail "the version resource cannot be read"
expected=$(printf '%s\n' "file $version.0 product $version.0" "FileVersion $version" "ProductVersion $version")
[ "$resource" = "$expected" ] || fail "version resource: $resource"

# The operator's whole job, run from the unzipped folder, with arguments it passes over.
cd "$folder"
wine 'C:\tokinura\tokinura.exe' --help 'C:\tokinura\LICENSE.txt' &
pid=$!
wid=$(wait_wine_window)
find_client_area "$wid"
xdotool windowfocus --sync "$wid"
expect_screen start 0 0 0
open_entry hold_keys a k space
type_and_enter 137
expect_screen total 137 0 0
open_entry hold_keys 2
type_and_enter 4
expect_screen teams 137 4 0
pointer_to 230 350
xdotool click --repeat 3 --delay 150 1
expect_screen three_left 137 4 3
pointer_to 400 350
xdotool click 1
expect_screen two_left 137 4 2
hold_keys Escape
wait_exit $pid "$WINE_EXIT_SECONDS"
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
[ -s "$folder/Log.txt" ] || fail "no Log.txt in the unzipped folder"
if LC_ALL=C grep -avqE $'^[0-9]+:.*\r$' Log.txt; then fail "log lines: $(cat -A Log.txt)"; fi
echo "Windows zip under Wine: 1 passed, 0 failed"
