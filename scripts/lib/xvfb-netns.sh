# Sourced by the scripts that show the program on an X server of their own.
#
# A network namespace holding only its loopback, Xvfb inside it and openbox
# managing its windows as a desktop's window manager would. X11's abstract
# socket belongs to the network namespace, so only the clients started in it
# reach this server, and the program's discovery cannot leave it.
#
#   source scripts/lib/xvfb-netns.sh
#   xns_start vfthing-$$ 1024x720 "$work"   # namespace, Xvfb, openbox
#   in_ns some-client ...                   # a client on that display
#   trap xns_stop EXIT                      # or call it from a cleanup
#
# After xns_start: xns_name is the namespace, xns_display the display
# (":N"), xns_work the folder for the server's logs, xns_env the client
# environment (an `env` command line) and xns_pids the processes xns_stop
# ends (add the script's own background clients there). A client whose PID
# is wanted starts as `ip netns exec "$xns_name" "${xns_env[@]}" CMD &`:
# `ip netns exec` and `env` exec it, so `$!` is its PID (in_ns, a shell
# function, runs in a subshell of its own when put in the background).

xns_pids=()

# xns_needs [TOOL...] [PATH...]: fails unless the script runs as root (a
# namespace needs it), every tool named is on PATH and every program given
# by its path (a name with a slash: one of the build's) is built.
xns_needs() {
    [[ $(id -u) -eq 0 ]] || { echo "needs root for its network namespaces" >&2; return 1; }
    local tool
    for tool in "$@"; do
        if [[ $tool == */* ]]; then
            [[ -x $tool ]] || { echo "build $(basename "$tool") first ($tool)" >&2; return 1; }
        else
            command -v "$tool" >/dev/null || { echo "missing $tool" >&2; return 1; }
        fi
    done
}

# xns_reenter PREFIX SCRIPT [ARG...]: for a script that runs whole inside a
# namespace of its own, as the benchmarks that time a program from its exec
# do (a client started through `ip netns exec` would have the namespace's
# setup counted in its time). Outside, it makes a namespace named after
# PREFIX holding only its loopback, runs SCRIPT again in it with
# VF_IN_NETNS set to the namespace's name, deletes the namespace and exits
# with the script's status. Inside (VF_IN_NETNS set) it returns at once.
xns_reenter() {
    [[ -n ${VF_IN_NETNS:-} ]] && return 0
    local ns
    ns="$1-$$-$(date +%s%N | tail -c 7)"
    ip netns add "$ns" || { echo "needs root and ip netns" >&2; exit 1; }
    ip -n "$ns" link set lo up
    local rc=0
    VF_IN_NETNS=$ns ip netns exec "$ns" bash "${@:2}" || rc=$?
    ip netns delete "$ns"
    exit "$rc"
}

# xns_start NAME WxH WORK [no-wm]: the namespace, Xvfb (which picks a free
# display itself and writes its number, or takes display $VF_X_DISPLAY when
# that is set) and, unless told no-wm, openbox.
xns_start() {
    ip netns add "$1"
    ip -n "$1" link set lo up
    xns_in_namespace "$@"
}

# xns_in_namespace NAME WxH WORK [no-wm]: the same in a namespace the
# caller made (and deletes) itself.
xns_in_namespace() {
    xns_name=$1
    xns_work=$3
    local which=(-displayfd 3) fixed=${VF_X_DISPLAY:-}
    fixed=${fixed#:}
    [[ -n $fixed ]] && which=(":$fixed")
    # Every server of every namespace takes display :0 (its socket is the
    # namespace's own), and Xvfb compiles its keymap to
    # /var/lib/xkb/server-0.xkm: servers starting at once overwrite each
    # other's file and one fails ("Failed to compile keymap"). `ip netns
    # exec` gives each server a mount namespace of its own, so a tmpfs
    # there keeps the file to this server.
    # -noreset: by default the server resets whenever its last client
    # leaves, and a client connecting meanwhile is dropped or never
    # answered; the probes below come and go while the window manager
    # connects, so without it openbox now and then found no display.
    # shellcheck disable=SC2016 # expanded by the inner shell
    ip netns exec "$xns_name" sh -c 'mount -t tmpfs -o size=4m vfxkb /var/lib/xkb && exec Xvfb "$@"' \
        Xvfb "${which[@]}" -screen 0 "${2}x24" -nolisten tcp -noreset \
        3>"$xns_work/display" >"$xns_work/xvfb.log" 2>&1 &
    xns_pids+=($!)
    local _
    for _ in $(seq 100); do
        [[ -n $fixed && -S /tmp/.X11-unix/X$fixed ]] && echo "$fixed" >"$xns_work/display"
        [[ -s $xns_work/display ]] && break
        sleep 0.1
    done
    [[ -s $xns_work/display ]] || { echo "Xvfb did not start (see $xns_work/xvfb.log)" >&2; return 1; }
    xns_display=":$(tr -d '[:space:]' <"$xns_work/display")"
    xns_env=(env DISPLAY="$xns_display" QT_QPA_PLATFORM=xcb
        QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$xns_work/no-bus"
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$xns_work/no-bus" XDG_RUNTIME_DIR="$xns_work")
    if [[ ${4:-} != no-wm ]]; then
        command -v openbox >/dev/null || { echo "missing openbox" >&2; return 1; }
        ip netns exec "$xns_name" "${xns_env[@]}" openbox >"$xns_work/openbox.log" 2>&1 &
        local wm=$!
        xns_pids+=("$wm")
        # The manager owns the screen before the first window maps.
        for _ in $(seq 50); do
            in_ns timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
                grep -q 'window id' && break
            sleep 0.1
        done
        kill -0 "$wm" 2>/dev/null ||
            { echo "openbox did not start (see $xns_work/openbox.log)" >&2; return 1; }
    fi
}

# in_ns COMMAND...: runs a client in the namespace on the display, with the
# software renderer (unless QT_QUICK_BACKEND says otherwise) and no D-Bus of
# the machine's own.
in_ns() {
    ip netns exec "$xns_name" "${xns_env[@]}" "$@"
}

# Ends the processes in xns_pids and deletes the namespace.
xns_stop() {
    local pid
    for pid in "${xns_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    xns_pids=()
    [[ -n ${xns_name:-} ]] && ip netns delete "$xns_name" 2>/dev/null
    return 0
}
