#!/usr/bin/env bash
# A first start on a machine without music should show a working jukebox, not an empty one.
# When the jukebox.ini beside the program is the untouched default (or missing) and the
# default's media folder (%HOME%/Music) holds no media, this makes a small demo library
# once (forty short synthesised tracks in eight tagged albums with cover pictures, in
# <build>/demo-media) and points that jukebox.ini's SongPath at it. Forty titles are
# several times the shipped duplicate window (MaxBackCheck), so radio picks a fresh
# title nearly every time, and the pages have something to turn.
#
# A jukebox.ini that someone edited is never touched. When %HOME%/Music holds media again,
# a jukebox.ini that this script wrote goes back to the default.
#
# Usage: scripts/demo-library.sh BUILD_DIR
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
default_ini="$root/assets/settings/jukebox.ini"
ini="$build/jukebox.ini"
demo="$build/demo-media"
made="$build/demo-media.complete"  # outside the folder, so the scan does not meet it
music="${HOME:-}/Music"

# The default with its SongPath pointing at the demo library.
demo_ini() {
    awk -v path="$demo" '
        /^[[:space:]]*SongPath[[:space:]]*=/ && !done {
            print "; scripts/demo-library.sh set this to its demo library because %HOME%/Music held no media."
            print "; Put your own music folder here; the script then leaves this file alone."
            print "SongPath = " path
            done = 1
            next
        }
        { print }
    ' "$default_ini"
}

is_default() { [ ! -e "$ini" ] || cmp -s "$ini" "$default_ini"; }
is_demo() { [ -e "$ini" ] && cmp -s "$ini" <(demo_ini); }

# The file types the default scans, from its ExtensionsAudio and ExtensionsVideo.
has_media() {
    local folder="$1"
    [ -d "$folder" ] || return 1
    local extensions
    extensions="$(grep -iE '^[[:space:]]*Extensions(Audio|Video)[[:space:]]*=' "$default_ini" \
        | sed -E 's/^[^=]*=//; s/;.*$//' | tr ',' ' ')"
    local args=()
    for ext in $extensions; do
        args+=(-o -iname "*.$ext")
    done
    [ -n "$(find -L "$folder" -type f \( -false "${args[@]}" \) -print -quit 2>/dev/null)" ]
}

if ! is_default && ! is_demo; then
    exit 0  # someone's own settings
fi
if has_media "$music"; then
    if is_demo; then
        cp "$default_ini" "$ini"
        echo "Found media in $music: $ini is the default again." >&2
    fi
    exit 0
fi

make_track() {
    local file="$1" title="$2" artist="$3" album="$4" number="$5" year="$6" genre="$7"
    local cover="$8" expr="$9"
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "aevalsrc=$expr:s=44100:d=20" -i "$cover" \
        -map 0 -map 1 -c:a libmp3lame -b:a 128k -c:v copy -disposition:v attached_pic \
        -id3v2_version 3 -write_id3v1 1 \
        -metadata title="$title" -metadata artist="$artist" -metadata album="$album" \
        -metadata album_artist="$artist" -metadata track="$number/5" -metadata date="$year" \
        -metadata genre="$genre" \
        "$file"
}

# A soft chord on a root frequency (an expression): three partials under a slow swell,
# with a pulse.
chord() {
    local f="$1" pulse="$2"
    echo "(0.22*sin(2*PI*$f*t)+0.14*sin(2*PI*$f*1.25*t)+0.12*sin(2*PI*$f*1.5*t))*(0.6+0.4*sin(2*PI*$pulse*t))*min(1\,t/2)*min(1\,(20-t)/2)"
}

if [ ! -e "$made" ] || [ ! -d "$demo" ]; then
    echo "No media in $music: making a demo library in $demo ..." >&2
    rm -rf "$demo"
    mkdir -p "$demo"
    # Artist | album | year | genre | cover (size:scale:x:y of a Mandelbrot view) | root
    # frequency | five titles.
    albums=(
        "The Tidewater Trio|Harbour Lights|2019|Jazz|320:0.3:-0.743643887037151:0.13182590420533|220|Morning Ferry|Salt and Lantern|Quay Side Waltz|Last Boat Home|The Long Way Round the Lighthouse"
        "Marlowe Finch|Copper Sky|2021|Folk|320:0.6:-0.16:1.04|247|Dust Road Song|Kettle on the Hill|Copper Sky|Long Field Evening|Barn Owl"
        "Juniper Avenue|Night Garden|2023|Ambient|320:0.9:-1.25066:0.02012|175|Moth Light|Green Hour|Under the Cedars|Slow Fountain|Dew"
        "Ada Moreno|Paper Lanterns|2018|Pop|320:0.05:-0.7453:0.1127|262|Paper Lanterns|Copper Sun|Night Bus Home|Velvet Static|Call Me When the Rain Stops"
        "The Low Tides|Surf Static|2020|Surf Rock|320:0.02:-0.16070135:1.0375665|196|Blue Highway|Tin Roof Rain|Pier Lights|Marigold|Undertow"
        "Okra Brothers|Porch Light Stories|2017|Blues|320:0.4:-0.77568377:0.13646737|165|Last Call|Slow Burn|Screen Door Blues|Muddy Boots|Rocking Chair"
        "Mira Vale|Glass Orchard|2022|Indie|320:0.1:0.001643721971153:-0.822467633298876|294|Glass Garden|Ferris Wheel|Neon Orchard|Quiet Engines|Half Past Midnight"
        "Hollow Pines|Ridge Line|2016|Country|320:0.2:-1.768778833:-0.001738996|208|Harvest Radio|Long Way Round|Pine Smoke|Gravel and Gold|Ridge Line"
    )
    for entry in "${albums[@]}"; do
        IFS='|' read -r artist album year genre shape root t1 t2 t3 t4 t5 <<<"$entry"
        folder="$demo/$artist/$album"
        mkdir -p "$folder"
        IFS=':' read -r size scale x y <<<"$shape"
        # The album's picture: folder.jpg for the cover-art cache, and inside each file.
        ffmpeg -hide_banner -loglevel error -y \
            -f lavfi -i "mandelbrot=s=${size}x${size}:start_x=$x:start_y=$y:start_scale=$scale" \
            -frames:v 1 "$folder/folder.jpg"
        # An album's five tracks are made side by side; each on a step of the album's scale.
        ratios=(1 1.125 1.2 1.335 1.5)
        pids=()
        n=0
        for title in "$t1" "$t2" "$t3" "$t4" "$t5"; do
            n=$((n + 1))
            make_track "$folder/0$n $title.mp3" "$title" "$artist" "$album" "$n" "$year" "$genre" \
                "$folder/folder.jpg" "$(chord "$root*${ratios[$((n - 1))]}" "0.$((n + 2))")" &
            pids+=($!)
        done
        for pid in "${pids[@]}"; do
            wait "$pid"
        done
    done
    touch "$made"
fi

demo_ini >"$ini"
echo "Playing the demo library in $demo. Set [Index] SongPath in $ini to your own music." >&2
