#!/usr/bin/env bash
# Screenshots of the screens for a person to look at: every screen light,
# dark, in Arabic (right to left) and in German (long words), each at
# 820 x 680 and at the smallest window, 400 x 500.
#
#   sudo tests/screens/take_screenshots.sh [build dir] [output dir]
#
# Everything runs inside a network namespace of its own (only its loopback)
# with openbox managing the windows as a desktop's window manager would:
# Xvfb, the application started with a temporary HOME holding prepared
# settings, and the gallery (vf_screens_gallery) for the pieces no screen
# shows yet. The PNGs land in the output directory (default
# /tmp/vistafold-screens) as NAME-VARIANT-WIDTH.png (confirm-ar-400.png),
# with the application's output beside its shots.
#
#   ONLY="confirm shell-dark-820"  only these shots (a name alone takes
#                                  all its variants and sizes)
#   VARIANTS="light ar"            only these of light, dark, ar, de
#   SIZES="400x500"                only these window sizes
#
# A shot whose piece printed a QML warning is named at the end, and the
# script then fails.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
out=${2:-/tmp/vistafold-screens}
app="$build/bin/lumenhost"
gallery="$build/tests/vf_screens_gallery"
variants=${VARIANTS:-"light dark ar de"}
sizes=${SIZES:-"820x680 400x500"}

if [[ $(id -u) -ne 0 ]]; then
    echo "needs root for its network namespace" >&2
    exit 1
fi
for tool in ip Xvfb xdotool xprop openbox; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -x $app && -x $gallery ]] || { echo "build lumenhost and vf_screens_gallery first" >&2; exit 1; }
mkdir -p "$out"

# shellcheck source=../../scripts/lib/xvfb-netns.sh
source "$here/../../scripts/lib/xvfb-netns.sh"
work=$(mktemp -d /tmp/vfshots.XXXXXX)
cleanup() {
    xns_stop
    rm -rf "$work"
}
trap cleanup EXIT
xns_start "vfshots-$$" 1280x1024 "$work"
warned=()

# wanted BASE NAME: whether ONLY takes this shot (by its full name or the
# name of its screen alone).
wanted() {
    [[ -z ${ONLY:-} || " $ONLY " == *" $1 "* || " $ONLY " == *" $2 "* ]]
}

# The variant being taken: its theme mode, its language (none for the
# default) and whether it reads right to left.
set_variant() {
    variant=$1
    mode=light
    locale=none
    rtl=false
    case $variant in
        dark) mode=dark ;;
        ar) locale=ar rtl=true ;;
        de) locale=de ;;
    esac
    piece_flags=()
    [[ $mode == dark ]] && piece_flags+=(--dark)
    [[ $locale != none ]] && piece_flags+=(--locale "$locale")
    return 0
}

# A coordinate of a step inside a window W wide or high: N pixels, -N from
# the far edge, or P% of the side.
coordinate() {
    local value=$1 side=$2
    case $value in
        *%) echo $((side * ${value%\%} / 100)) ;;
        -*) echo $((side + value)) ;;
        *) echo "$value" ;;
    esac
}

# The shell with its first page: welcome completed, Escape pressed on the
# first page (nothing may happen).
shot_app() {
    shot_screen "$1" none true any free "key Escape"
}

# The application with prepared settings (accent as ARGB or none,
# welcome_completed) in the current variant, the window's size (WxH, or
# "any" for each of SIZES), whether another program holds the server port,
# and the clicks and keys to make before the shot ("click X Y", "move X Y",
# "scroll X Y N" (N wheel steps down), "key K", "wait S"; ";" apart; a right-to-left variant mirrors X, as its
# layout does). LOCALE=tag overrides the variant's language. The window is
# focused first.
shot_screen() {
    local base=$1 accent=$2 welcome=$3 size=$4 busy_port=$5 steps=$6
    if [[ $size == any ]]; then
        local each
        for each in $sizes; do
            shot_screen "$base" "$accent" "$welcome" "$each" "$busy_port" "$steps"
        done
        return 0
    fi
    local name="$base-$variant-${size%x*}"
    wanted "$base" "$name" || return 0
    local language=${LOCALE:-$locale}
    local home="$work/home-$name"
    local dir="$home/.local/share/Tarnwell/Vistafold"
    mkdir -p "$dir"
    chmod 700 "$home"
    {
        echo '{'
        echo '  "version": 1,'
        echo "  \"alias\": \"${SHOT_ALIAS:-Screens}\","
        echo "  \"welcome_completed\": $welcome,"
        echo '  "autostart": false,'
        echo '  "multicast_scan": false,'
        echo '  "mdns_scan": false,'
        [[ $accent != none ]] && echo "  \"primary_color\": $accent,"
        [[ $language != none ]] && echo "  \"locale\": \"$language\","
        [[ -n ${EXTRA_SETTINGS:-} ]] && echo "  $EXTRA_SETTINGS,"
        echo "  \"theme_mode\": \"$mode\""
        echo '}'
    } >"$dir/settings.json"
    # PREPARE_HOME="command" runs with the HOME and the support folder.
    [[ -n ${PREPARE_HOME:-} ]] && $PREPARE_HOME "$home" "$dir"
    local holder=""
    if [[ $busy_port == busy ]]; then
        ip netns exec "$xns_name" python3 -c 'import socket,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 41287)); s.listen(); time.sleep(120)' &
        holder=$!
        xns_pids+=("$holder")
        # The program must find the port taken: wait until it listens (a
        # python start can take seconds on a loaded machine).
        local tries=0
        until ip netns exec "$xns_name" ss -Hltn 'sport = :41287' | grep -q .; do
            ((++tries < 200)) || { echo "$name: the port holder did not listen" >&2; break; }
            sleep 0.05
        done
    fi
    ip netns exec "$xns_name" "${xns_env[@]}" HOME="$home" XDG_RUNTIME_DIR="$home" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_CONFIG_HOME="$home/.config" "$app" >"$out/$name.log" 2>&1 &
    local pid=$!
    xns_pids+=("$pid")
    local window
    window=$(in_ns timeout 30 xdotool search --sync --onlyvisible --name '^Vistafold$' | head -n1)
    in_ns xdotool windowactivate --sync "$window" 2>/dev/null ||
        in_ns xdotool windowfocus --sync "$window"
    in_ns xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" || true
    sleep 2
    local width=${size%x*} height=${size#*x}
    local step verb a b
    IFS=';' read -ra parts <<<"$steps"
    for step in "${parts[@]}"; do
        read -r verb a b <<<"$step"
        if [[ $verb == click || $verb == move || $verb == scroll ]]; then
            a=$(coordinate "$a" "$width")
            b=$(coordinate "$b" "$height")
            [[ $rtl == true ]] && a=$((width - a))
        fi
        case $verb in
            click) in_ns xdotool mousemove --window "$window" "$a" "$b" click 1 ;;
            move) in_ns xdotool mousemove --window "$window" "$a" "$b" ;;
            scroll) in_ns xdotool mousemove --window "$window" "$a" "$b" click --repeat "${step##* }" 5 ;;
            key) in_ns xdotool key --window "$window" "$a" ;;
            wait) sleep "$a" ;;
        esac
    done
    sleep 1.5
    in_ns "$gallery" --grab-window "$window" "$out/$name.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [[ -n $holder ]] && { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
    grep -qE "qrc:.*(Error|Warning|TypeError)|QML.*(warning|error)|Unable to assign|is not a type" \
        "$out/$name.log" && warned+=("$name")
    echo "$out/$name.png"
}

# A gallery piece in the current variant, at each of SIZES, or at the size
# the piece is about when it is named after one (SIZE=WxH).
shot_piece() {
    local base=$1 piece=${2:-$1}
    local each
    for each in ${SIZE:-$sizes}; do
        local name="$base-$variant-${each%x*}"
        wanted "$base" "$name" || continue
        local status=0
        in_ns "$gallery" --piece "$piece" "${piece_flags[@]}" --size "$each" \
            --out "$out/$name.png" >"$out/$name.log" 2>&1 || status=$?
        if [[ $status -eq 3 ]]; then
            warned+=("$name")
        elif [[ $status -ne 0 ]]; then
            cat "$out/$name.log" >&2
            return "$status"
        fi
        echo "$out/$name.png"
    done
}

recent_lib="python3 $here/recent_library.py"
for variant in $variants; do
    set_variant "$variant"
    shot_app shell
    shot_app shell-accent $((0xFF2E7D32))
    for piece in message message-destructive confirm text-input error-bar info-bar \
        info-bar-action components; do
        shot_piece "$piece"
    done
    # The welcome over the home page: its three slides (Next is at the
    # action bar's end), the language menu, Japanese. The action bar spans
    # the window's bottom.
    shot_screen welcome-1 none false any free ""
    shot_screen welcome-2 none false any free "click 50% -38; wait 1"
    shot_screen welcome-3 none false any free "click 50% -38; wait 1; click 50% -38; wait 1"
    shot_screen welcome-language none false any free "click 100 28; wait 1"
    [[ $locale == none ]] && LOCALE=ja shot_screen welcome-ja none false any free ""
    # The home page compact (699 wide) and wide (700), with the drawer, and
    # with the server entry while another program holds the port.
    shot_screen home-compact none true 699x680 free ""
    shot_screen home-compact-drawer none true 699x680 free "click 28 28; wait 1"
    shot_screen home-compact-server none true 699x680 busy "wait 3"
    shot_screen home-wide none true 700x680 free ""
    # The show tab's device type filter, open.
    shot_screen home-filter-menu none true 700x680 free "click -26 170; wait 1"
    shot_screen home-wide-server none true 700x680 busy "wait 3"
    shot_screen home-devices none true 820x680 free "click 90 151; wait 1"
    shot_screen home-devices-compact none true 400x500 free "click 28 28; wait 1; click 90 205; wait 1"
    # The show tab without peers: the example card, then "Show more" with
    # this device in the hidden section. scripts/dev/show-tab-demo.sh shows
    # it with peers found in namespaces of its own.
    shot_screen show-tab-example none true any free "wait 1"
    shot_screen show-tab-more none true 900x700 free "click 560 332; wait 1.5"
    # The recent tab (the side panel's second entry) on prepared libraries:
    # empty, one device, two devices and this one; selection mode with its
    # menu, a card's menu, zoom 1.
    PREPARE_HOME="$recent_lib empty" shot_screen recent-empty none true 820x680 free "click 90 103; wait 1"
    PREPARE_HOME="$recent_lib one-device" shot_screen recent-one-device none true 820x680 free "click 90 103; wait 1"
    PREPARE_HOME="$recent_lib albums" shot_screen recent-albums none true 820x680 free "click 90 103; wait 2"
    PREPARE_HOME="$recent_lib albums" shot_screen recent-albums-compact none true 400x500 free "click 28 28; wait 1; click 90 149; wait 2"
    PREPARE_HOME="$recent_lib albums" shot_screen recent-selection none true 900x680 free "click 90 103; wait 1; click 678 28; wait 1; click 400 200; click 740 200; wait 1; click 782 636; wait 1"
    PREPARE_HOME="$recent_lib albums" shot_screen recent-card-menu none true 900x680 free "click 90 103; wait 1; click 533 82; wait 1"
    EXTRA_SETTINGS='"recent_zoom": 1' PREPARE_HOME="$recent_lib albums" shot_screen recent-zoom1 none true 820x680 free "click 90 103; wait 2"
    # The show tab's selection panel over a library file with 14 photos:
    # the strip, the list (a tap on the header) and the grid (then the
    # layout button).
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-strip none true any free "wait 2"
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-list none true 820x680 free "wait 2; click 516 44; wait 1.5"
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-list none true 400x500 free "wait 2; click 200 92; wait 1.5"
    # The list scrolled to its end: its last row clear of the floating button.
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-list-end none true 400x500 free "wait 2; click 200 92; wait 1.5; scroll 200 300 40; wait 1"
    # The list scrolled part of the way down: the floating button steps
    # aside from the rows' drag handles.
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-list-scrolled none true 820x680 free "wait 2; click 516 44; wait 1.5; scroll 400 400 1; wait 1; move 20 300"
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-list-scrolled none true 400x500 free "wait 2; click 200 92; wait 1.5; scroll 200 300 1; wait 1; move 20 300"
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-grid none true 820x680 free "wait 2; click 516 44; wait 1.5; click 740 44; wait 1.5"
    PREPARE_HOME="$recent_lib selection" shot_screen selection-app-grid none true 400x500 free "wait 2; click 200 92; wait 1.5; click 355 92; wait 1.5"
    for piece in devices-empty devices-three devices-drag rename delete add-device \
        add-device-empty address-failed pair-page pair-page-long-name edit-device \
        edit-device-editing; do
        shot_piece "$piece"
    done
    SIZE=900x560 shot_piece pair-page-compact
    # Settings, about and the network log: the pages in the application
    # (the device name "<b>Me</b>" shows literally), the dialogs and the log
    # pages in the gallery.
    SHOT_ALIAS='<b>Me</b>' shot_screen settings-wide none true 820x680 free "click 90 199; wait 1"
    SHOT_ALIAS='<b>Me</b>' shot_screen settings-route none true 600x680 free "click 572 28; wait 1"
    SHOT_ALIAS='<b>Me</b>' shot_screen settings-route none true 400x500 free "click 372 28; wait 1"
    shot_screen about-wide none true 820x680 free "click 90 247; wait 1"
    [[ -n ${EXTRA_SHOTS:-} ]] && eval "$EXTRA_SHOTS"
    shot_screen about-route none true 600x680 free "click 28 28; wait 1; click 90 300; wait 1"
    # The floating button: 16 from the corner, above the bottom bar of the
    # compact layout.
    [[ " $sizes " == *" 820x680 "* ]] && shot_screen quick-options none true 820x680 free "click -44 -44; wait 1"
    [[ " $sizes " == *" 400x500 "* ]] && shot_screen quick-options none true 400x500 free "click -44 -124; wait 1"
    for piece in settings-port settings-port-invalid settings-language settings-accent \
        settings-accent-custom settings-quick-options settings-log settings-log-empty \
        settings-info settings-reset settings-licenses; do
        shot_piece "$piece"
    done
    # The selection panel empty, collapsed with a strip overflow, as a list,
    # as a grid with "+n more", a grid drag; the preview zoomed, with its
    # menu and with the file info; the add-photos dialog.
    for piece in selection-empty selection-strip selection-strip-unreadable selection-list selection-grid \
        selection-grid-drag preview-zoomed preview-menu preview-info add-photos; do
        shot_piece "$piece"
    done
    # The slideshow screen over scripted shows: preparing, failed, playing
    # with the controls and after they hid, the strip (also shuffled), the
    # dialogs; a photo that cannot be decoded.
    for piece in show-preparing show-manifest-error show-incoming-slide show-local-preparing \
        show-local-failed show-playing show-hidden show-strip show-shuffled show-interval \
        show-transition show-end show-corrupt show-incoming-corrupt; do
        shot_piece "$piece"
    done
    # The remote control of a show on another device: preparing before and
    # after half a second, failed, ready (and 500 wide: narrow), the
    # display's control switched off, the display unreachable, the end-show
    # question, the snack bar of an end the display did not confirm, a photo
    # that cannot be decoded.
    for piece in remote-preparing-early remote-preparing remote-failed remote-ready \
        remote-disabled remote-reconnecting remote-end-question remote-unconfirmed \
        remote-corrupt; do
        shot_piece "$piece"
    done
    SIZE=500x820 shot_piece remote-ready-narrow
done

if [[ ${#warned[@]} -gt 0 ]]; then
    echo "QML warnings in: ${warned[*]} (see their output above)" >&2
    exit 1
fi
