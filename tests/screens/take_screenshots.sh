#!/usr/bin/env bash
# Screenshots of the screens, light and dark, for a person to look at.
#
#   sudo tests/screens/take_screenshots.sh [build dir] [output dir]
#
# Everything runs inside a network namespace of its own (only its loopback):
# Xvfb, the application started with a temporary HOME holding prepared
# settings, and the gallery (vf_screens_gallery) for the pieces no screen
# shows yet. X11's abstract socket is per network namespace, so only the
# clients started here reach this X server; the application's discovery
# cannot leave the namespace. The PNGs land in the output directory
# (default /tmp/vistafold-screens), with the application's output beside
# its shots. ONLY="shell-dark confirm-light" takes only those. openbox, when
# installed, manages the windows as a desktop's window manager would. A
# shot whose piece printed a QML warning is named at the end, and the
# script then fails.
set -euo pipefail

build=$(realpath "${1:-build}")
out=${2:-/tmp/vistafold-screens}
app="$build/bin/lumenhost"
gallery="$build/tests/vf_screens_gallery"

if [[ $(id -u) -ne 0 ]]; then
    echo "needs root for its network namespace" >&2
    exit 1
fi
for tool in ip Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -x $app && -x $gallery ]] || { echo "build lumenhost and vf_screens_gallery first" >&2; exit 1; }
mkdir -p "$out"

ns="vfshots-$$"
work=$(mktemp -d /tmp/vfshots.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    ip netns delete "$ns" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns"
ip -n "$ns" link set lo up

# Xvfb picks a free display itself and writes its number.
ip netns exec "$ns" Xvfb -displayfd 3 -screen 0 1024x720x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
display=":$(tr -d '[:space:]' <"$work/display")"

if command -v openbox >/dev/null; then
    ip netns exec "$ns" env DISPLAY="$display" openbox --config-file /dev/null \
        >"$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 0.5
fi
warned=()

# The environment of every client: this X server, the software renderer,
# no D-Bus of the machine's own. `ip netns exec` and `env` exec the command,
# so a client started in the background has the PID `$!`.
in_ns() {
    ip netns exec "$ns" env DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" "$@"
}

# A window manager (openbox, when installed) frames and places the windows
# as on a desktop.
if command -v openbox >/dev/null; then
    in_ns openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 0.5
fi

# ONLY="shell-dark confirm-light" takes only the shots named.
wanted() {
    [[ -z ${ONLY:-} || " $ONLY " == *" $1 "* ]]
}

# The shell with its first page: welcome completed, Escape pressed on the
# first page (nothing may happen).
shot_app() {
    shot_screen "$1" "$2" "$3" "$4" true default free "key Escape"
}

# The application with prepared settings (theme_mode, primary_color as ARGB
# or none, locale or none, welcome_completed), the window's size, whether
# another program holds the server port, and the clicks and keys to make
# before the shot ("click X Y", "key K", "wait S"; ";" apart). The window
# is focused first (without a window manager nothing else would).
shot_screen() {
    local name=$1 mode=$2 accent=$3 locale=$4 welcome=$5 size=$6 busy_port=$7 steps=$8
    wanted "$name" || return 0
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
        [[ $locale != none ]] && echo "  \"locale\": \"$locale\","
        [[ -n ${EXTRA_SETTINGS:-} ]] && echo "  $EXTRA_SETTINGS,"
        echo "  \"theme_mode\": \"$mode\""
        echo '}'
    } >"$dir/settings.json"
    # PREPARE_HOME="command" runs with the HOME and the support folder.
    [[ -n ${PREPARE_HOME:-} ]] && $PREPARE_HOME "$home" "$dir"
    local holder=""
    if [[ $busy_port == busy ]]; then
        ip netns exec "$ns" python3 -c 'import socket,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 41287)); s.listen(); time.sleep(120)' &
        holder=$!
        pids+=("$holder")
        sleep 0.5
    fi
    ip netns exec "$ns" env DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" \
        HOME="$home" XDG_RUNTIME_DIR="$home" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" \
        "$app" >"$out/$name.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local window
    window=$(in_ns timeout 30 xdotool search --sync --onlyvisible --name '^Vistafold$' | head -n1)
    in_ns xdotool windowfocus --sync "$window"
    if [[ $size != default ]]; then
        in_ns xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" || true
    fi
    sleep 2
    local step
    IFS=';' read -ra parts <<<"$steps"
    for step in "${parts[@]}"; do
        read -r verb a b <<<"$step"
        case $verb in
            click) in_ns xdotool mousemove --window "$window" "$a" "$b" click 1 ;;
            move) in_ns xdotool mousemove --window "$window" "$a" "$b" ;;
            key) in_ns xdotool key --window "$window" "$a" ;;
            wait) sleep "$a" ;;
        esac
    done
    sleep 1.5
    in_ns "$gallery" --grab-window "$window" "$out/$name.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [[ -n $holder ]] && { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
    echo "$out/$name.png"
}

shot_piece() {
    local name=$1
    shift
    wanted "$name" || return 0
    local status=0
    in_ns "$gallery" "$@" --out "$out/$name.png" || status=$?
    if [[ $status -eq 3 ]]; then
        warned+=("$name")
    elif [[ $status -ne 0 ]]; then
        return "$status"
    fi
    echo "$out/$name.png"
}

for mode in light dark; do
    flag=()
    [[ $mode == dark ]] && flag=(--dark)
    shot_app "shell-$mode" "$mode" none none
    shot_app "shell-accent-$mode" "$mode" $((0xFF2E7D32)) none
    shot_app "shell-arabic-$mode" "$mode" none ar
    shot_piece "message-$mode" --piece message "${flag[@]}"
    shot_piece "message-destructive-$mode" --piece message-destructive "${flag[@]}"
    shot_piece "confirm-$mode" --piece confirm "${flag[@]}"
    shot_piece "text-input-$mode" --piece text-input "${flag[@]}"
    shot_piece "error-bar-$mode" --piece error-bar "${flag[@]}"
    shot_piece "info-bar-$mode" --piece info-bar "${flag[@]}"
    shot_piece "info-bar-action-$mode" --piece info-bar-action "${flag[@]}"
    shot_piece "gallery-arabic-$mode" --piece confirm --locale ar "${flag[@]}"
    shot_piece "components-$mode" --piece components "${flag[@]}"
    # The welcome over the home page: its three slides, the language menu,
    # Japanese and Arabic. The action bar spans the window's bottom.
    shot_screen "welcome-1-$mode" "$mode" none none false default free ""
    shot_screen "welcome-2-$mode" "$mode" none none false default free "click 410 650; wait 1"
    shot_screen "welcome-3-$mode" "$mode" none none false default free "click 410 650; wait 1; click 410 650; wait 1"
    shot_screen "welcome-language-$mode" "$mode" none none false default free "click 100 28; wait 1"
    shot_screen "welcome-ja-$mode" "$mode" none ja false default free ""
    shot_screen "welcome-ar-$mode" "$mode" none ar false default free ""
    # The home page compact (699 wide) and wide (700), with the drawer, and
    # with the server entry while another program holds the port.
    shot_screen "home-compact-$mode" "$mode" none none true 699x680 free ""
    shot_screen "home-compact-drawer-$mode" "$mode" none none true 699x680 free "click 28 28; wait 1"
    shot_screen "home-compact-server-$mode" "$mode" none none true 699x680 busy "wait 3"
    shot_screen "home-wide-$mode" "$mode" none none true 700x680 free ""
    shot_screen "home-wide-server-$mode" "$mode" none none true 700x680 busy "wait 3"
    shot_screen "home-devices-$mode" "$mode" none none true 900x680 free "click 90 151; wait 1"
    # The show tab without peers: the example card, then "Show more" with
    # this device in the hidden section. scripts/dev/show-tab-demo.sh shows
    # it with peers found in namespaces of its own.
    shot_screen "show-tab-example-$mode" "$mode" none none true 900x700 free "wait 1"
    shot_screen "show-tab-more-$mode" "$mode" none none true 900x700 free "click 560 332; wait 1.5"
    # The recent tab (the side panel's second entry) on prepared libraries:
    # empty, one device, two devices and this one; selection mode with its
    # menu, a card's menu, zoom 1.
    recent_lib="python3 $(dirname "$0")/recent_library.py"
    PREPARE_HOME="$recent_lib empty" shot_screen "recent-empty-$mode" "$mode" none none true 900x680 free "click 90 103; wait 1"
    PREPARE_HOME="$recent_lib one-device" shot_screen "recent-one-device-$mode" "$mode" none none true 900x680 free "click 90 103; wait 1"
    PREPARE_HOME="$recent_lib albums" shot_screen "recent-albums-$mode" "$mode" none none true 900x680 free "click 90 103; wait 2"
    PREPARE_HOME="$recent_lib albums" shot_screen "recent-selection-$mode" "$mode" none none true 900x680 free "click 90 103; wait 1; click 678 28; wait 1; click 400 200; click 740 200; wait 1; click 782 636; wait 1"
    PREPARE_HOME="$recent_lib albums" shot_screen "recent-card-menu-$mode" "$mode" none none true 900x680 free "click 90 103; wait 1; click 533 82; wait 1"
    EXTRA_SETTINGS='"recent_zoom": 1' PREPARE_HOME="$recent_lib albums" shot_screen "recent-zoom1-$mode" "$mode" none none true 900x680 free "click 90 103; wait 2"
    # The show tab's selection panel over a library file with 14 photos,
    # at the default size and the smallest: the strip, the list (a tap on
    # the header) and the grid (then the layout button).
    PREPARE_HOME="$recent_lib selection" shot_screen "selection-app-strip-820-$mode" "$mode" none none true 820x680 free "wait 2"
    PREPARE_HOME="$recent_lib selection" shot_screen "selection-app-strip-400-$mode" "$mode" none none true 400x500 free "wait 2"
    PREPARE_HOME="$recent_lib selection" shot_screen "selection-app-list-820-$mode" "$mode" none none true 820x680 free "wait 2; click 516 44; wait 1.5"
    PREPARE_HOME="$recent_lib selection" shot_screen "selection-app-list-400-$mode" "$mode" none none true 400x500 free "wait 2; click 200 92; wait 1.5"
    PREPARE_HOME="$recent_lib selection" shot_screen "selection-app-grid-820-$mode" "$mode" none none true 820x680 free "wait 2; click 516 44; wait 1.5; click 740 44; wait 1.5"
    PREPARE_HOME="$recent_lib selection" shot_screen "selection-app-grid-400-$mode" "$mode" none none true 400x500 free "wait 2; click 200 92; wait 1.5; click 355 92; wait 1.5"
    for piece in devices-empty devices-three devices-drag rename delete add-device \
        add-device-empty address-failed pair-page pair-page-compact edit-device \
        edit-device-editing; do
        shot_piece "$piece-$mode" --piece "$piece" "${flag[@]}"
    done
    # Settings, about and the network log: the pages in the application
    # (the device name "<b>Me</b>" shows literally), the dialogs and the log
    # pages in the gallery.
    SHOT_ALIAS='<b>Me</b>' shot_screen "settings-wide-$mode" "$mode" none none true 900x680 free "click 90 199; wait 1"
    SHOT_ALIAS='<b>Me</b>' shot_screen "settings-route-$mode" "$mode" none none true 600x680 free "click 572 28; wait 1"
    shot_screen "about-wide-$mode" "$mode" none none true 900x680 free "click 90 247; wait 1"
    shot_screen "about-route-$mode" "$mode" none none true 600x680 free "click 28 28; wait 1; click 90 300; wait 1"
    shot_screen "quick-options-$mode" "$mode" none none true 900x680 free "click 860 640; wait 1"
    for piece in settings-port settings-port-invalid settings-language settings-accent \
        settings-accent-custom settings-quick-options settings-log settings-log-empty \
        settings-info settings-reset settings-licenses; do
        shot_piece "$piece-$mode" --piece "$piece" "${flag[@]}"
    done
    shot_piece "settings-language-arabic-$mode" --piece settings-language --locale ar "${flag[@]}"
    # The selection panel empty, collapsed with a strip overflow, as a list,
    # as a grid with "+n more", a grid drag; the preview zoomed, with its
    # menu and with the file info; the add-photos dialog.
    for piece in selection-empty selection-strip selection-list selection-grid \
        selection-grid-drag preview-zoomed preview-menu preview-info add-photos; do
        shot_piece "$piece-$mode" --piece "$piece" "${flag[@]}"
    done
    # The slideshow screen over scripted shows: preparing, failed, playing
    # with the controls and after they hid, the strip (also shuffled), the
    # dialogs.
    for piece in show-preparing show-manifest-error show-incoming-slide show-local-preparing \
        show-local-failed show-playing show-hidden show-strip show-shuffled show-interval \
        show-transition show-end; do
        shot_piece "$piece-$mode" --piece "$piece" "${flag[@]}"
    done
    # The remote control of a show on another device: preparing before and
    # after half a second, failed, ready 500 wide (narrow) and wide, the
    # display's control switched off, the display unreachable, the end-show
    # question and the snack bar of an end the display did not confirm.
    for piece in remote-preparing-early remote-preparing remote-failed remote-ready-narrow \
        remote-ready remote-disabled remote-reconnecting remote-end-question remote-unconfirmed; do
        shot_piece "$piece-$mode" --piece "$piece" "${flag[@]}"
    done
    # The remote control in the default window (every option in view) and
    # in the smallest one (scrolling); the pairing page in both, with a
    # 30,000-character name, and in Arabic.
    for size in 820x680 400x500; do
        shot_piece "remote-ready-$size-$mode" --piece remote-ready --size "$size" "${flag[@]}"
        shot_piece "pair-page-$size-$mode" --piece pair-page --size "$size" "${flag[@]}"
        shot_piece "pair-page-long-name-$size-$mode" --piece pair-page-long-name --size "$size" \
            "${flag[@]}"
        shot_piece "pair-page-arabic-$size-$mode" --piece pair-page --locale ar --size "$size" \
            "${flag[@]}"
    done
    # A photo that cannot be decoded: in a local show, on the display of an
    # incoming show, and in the remote control's preview.
    shot_piece "show-corrupt-$mode" --piece show-corrupt --size 820x680 "${flag[@]}"
    shot_piece "show-incoming-corrupt-$mode" --piece show-incoming-corrupt --size 820x680 "${flag[@]}"
    shot_piece "remote-corrupt-$mode" --piece remote-corrupt --size 820x680 "${flag[@]}"
done

if [[ ${#warned[@]} -gt 0 ]]; then
    echo "QML warnings in: ${warned[*]} (see their output above)" >&2
    exit 1
fi
