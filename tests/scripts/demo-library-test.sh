#!/usr/bin/env bash
# scripts/demo-library.sh: a demo library for an untouched default jukebox.ini without
# music, never a change to an edited one, and the default back once there is music.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work/build" "$work/home"
HOME="$work/home" bash "$root/scripts/demo-library.sh" "$work/build" 2>/dev/null
grep -q "^SongPath = $work/build/demo-media$" "$work/build/jukebox.ini" || fail "SongPath not set"
[ "$(find "$work/build/demo-media" -name '*.mp3' | wc -l)" -eq 40 ] || fail "not forty tracks"
[ "$(find "$work/build/demo-media" -name folder.jpg | wc -l)" -eq 8 ] || fail "not eight covers"
# Forty different titles: radio's duplicate window (MaxBackCheck) leaves most of them free.
[ "$(find "$work/build/demo-media" -name '*.mp3' -printf '%f\n' | sed 's/^[0-9]* //' | sort -u | wc -l)" -eq 40 ] \
    || fail "titles repeat"
ffprobe -v error -show_entries format_tags=title,artist,album -of default=nw=1 \
    "$(find "$work/build/demo-media" -name '*.mp3' | head -1)" | grep -q '^TAG:album=' || fail "untagged"

# A second run makes nothing again.
touch -d '2000-01-01' "$work/build/demo-media"
HOME="$work/home" bash "$root/scripts/demo-library.sh" "$work/build" 2>/dev/null
[ "$(stat -c %Y "$work/build/demo-media")" = "$(date -d '2000-01-01' +%s)" ] || fail "made again"

# Music in the default folder: the default comes back.
mkdir -p "$work/home/Music"
cp "$(find "$work/build/demo-media" -name '*.mp3' | head -1)" "$work/home/Music/song.mp3"
HOME="$work/home" bash "$root/scripts/demo-library.sh" "$work/build" 2>/dev/null
cmp -s "$work/build/jukebox.ini" "$root/assets/settings/jukebox.ini" || fail "default not restored"

# An edited jukebox.ini is left alone, music or not.
rm -rf "$work/home/Music"
sed -i 's|^SongPath = .*|SongPath = /somewhere/else|' "$work/build/jukebox.ini"
cp "$work/build/jukebox.ini" "$work/edited.ini"
HOME="$work/home" bash "$root/scripts/demo-library.sh" "$work/build" 2>/dev/null
cmp -s "$work/build/jukebox.ini" "$work/edited.ini" || fail "edited jukebox.ini changed"
echo "demo library: ok"
