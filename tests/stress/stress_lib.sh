# Sourced by render_stress.sh: the roads and what they share. Expects $app,
# $rounds, $renderer, $out, $warning_pattern and the xvfb-netns functions.
#
# Every road has a screen of 1280 x 1024 and a window of 820 x 680 at the
# top left: the clicks below are the places of the controls there (a full
# screen show fills the whole screen).

# The home page at 820 x 680.
readonly nav_settings="90 209" nav_about="90 265"
readonly show_more="520 333" this_device="420 410" peer_tile="420 245"
readonly about_licences="415 636" page_back="26 28"
# The settings page scrolled to its end.
readonly settings_network_log="397 44" settings_welcome_again="405 532"
readonly welcome_close="792 28"
# The slideshow's controls, full screen at 1280 x 1024.
readonly show_interval="1060 28" show_transition="1108 28" interval_set="793 624"
readonly transition_choices=("508 449" "511 507" "509 564" "508 391") # Fade Zoom Wipe Slide
# The remote control at 820 x 680 and its question.
readonly remote_end="792 28"
# "End show?" over a window of 820 x 680.
readonly end_show_ok="563 386"
# The display's own close button over its show at 820 x 680.
readonly display_close="28 28" display_end_ok="793 558"
# The nearby list's refresh at 820 x 680.
readonly nearby_refresh="716 170"

road_crashes=0
road_warnings=0
road_undriven=0
road_bounded=0
# Where each log's last start began (its size then), for note_end.
declare -A log_start=()

# The environment of the renderer asked for.
renderer_env() {
    case $renderer in
        software) echo "QT_QUICK_BACKEND=software" ;;
        # Qt's RHI over OpenGL, drawn by Mesa's llvmpipe under Xvfb.
        opengl) echo "QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1" ;;
        *) echo "unknown renderer $renderer" >&2; return 2 ;;
    esac
}

# A HOME with settings (welcome completed unless told "fresh"), and the 14
# photos of the screenshots' selection in the working selection.
make_home() {
    local home=$1 welcome=$2 alias=${3:-Stress}
    local dir="$home/.local/share/Tarnwell/Vistafold"
    mkdir -p "$dir"
    chmod 700 "$home"
    if [[ $welcome != fresh ]]; then
        cat >"$dir/settings.json" <<JSON
{"version": 1, "alias": "$alias", "welcome_completed": true, "autostart": false,
 "multicast_scan": false, "mdns_scan": false, "theme_mode": "light"}
JSON
    fi
    python3 "$root/tests/screens/recent_library.py" selection "$home" "$dir" >/dev/null
}

# find_window NS PID LOG SECONDS: the program's window, in $app_window
# (empty when none showed in time or the program ended). xdotool's search
# walks every window of the display and ends at the first X error, which a
# window destroyed during the walk gives (BadWindow on X_QueryTree): a
# starting program makes and destroys windows of its own (about 1 start in
# 50 on OpenGL), so a search that ended without a window is made again.
# Each such error is noted in $out/window-search.txt.
find_window() {
    local ns=$1 pid=$2 log=$3 deadline=$((SECONDS + $4)) error
    app_window=""
    while [[ -z $app_window ]] && ((SECONDS < deadline)); do
        app_window=$(ip netns exec "$ns" "${xns_env[@]}" timeout $((deadline - SECONDS)) \
            xdotool search --sync --onlyvisible --name '^Vistafold$' 2>"$log.search" |
            head -n1 || true)
        error=$(grep -m1 'X Error' "$log.search" 2>/dev/null || true)
        rm -f "$log.search"
        [[ -z $app_window && -n $error ]] || break
        echo "$(basename "$log"): $error" >>"$out/window-search.txt"
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
}

# start_app NS HOME LOG [home]: the program on the namespace's display; sets
# $app_pid and $app_window (empty when no window showed within 60 s: on
# llvmpipe at load 80 one took over 30 s). Told
# "home", it also waits (up to 60 s) for the home page to be shown: on
# llvmpipe at load 45 that came 20 s after the window, and clicks before it
# were lost.
start_app() {
    local ns=$1 home=$2 log=$3 wait_home=${4:-}
    local -a env_renderer
    read -ra env_renderer <<<"$(renderer_env) ${STRESS_ENV:-}"
    log_start[$log]=$(stat -c %s "$log" 2>/dev/null || echo 0)
    ip netns exec "$ns" "${xns_env[@]}" "${env_renderer[@]}" HOME="$home" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" "$app" -v >>"$log" 2>&1 &
    app_pid=$!
    find_window "$ns" "$app_pid" "$log" 60
    [[ -n $app_window ]] || return 1
    ip netns exec "$ns" "${xns_env[@]}" xdotool windowactivate --sync "$app_window" \
        2>/dev/null || true
    ip netns exec "$ns" "${xns_env[@]}" xdotool windowmove --sync "$app_window" 0 0 \
        windowsize --sync "$app_window" 820 680 2>/dev/null || true
    if [[ $wait_home == home ]]; then
        local _ shown=""
        for _ in $(seq 300); do
            tail -c +$((${log_start[$log]} + 1)) "$log" 2>/dev/null | grep -q '\[Init\] Home page shown' &&
                { shown=1; break; }
            sleep 0.2
        done
        [[ -n $shown ]] || return 1
    fi
    sleep 1.5
}

# On the namespace's display, in the window: click X Y, move X Y, key K.
act() {
    local ns=$1 window=$2 verb=$3
    shift 3
    case $verb in
        click) ip netns exec "$ns" "${xns_env[@]}" xdotool mousemove --window "$window" "$1" "$2" click 1 ;;
        move) ip netns exec "$ns" "${xns_env[@]}" xdotool mousemove --window "$window" "$1" "$2" ;;
        key) ip netns exec "$ns" "${xns_env[@]}" xdotool key --window "$window" "$1" ;;
        scroll) ip netns exec "$ns" "${xns_env[@]}" xdotool mousemove --window "$window" "$1" "$2" \
            click --repeat 40 --delay 5 5 ;;
    esac 2>/dev/null || true  # a window that went with a crash is counted later
}

# With SHOTS=1 a picture of the screen after each step of a round, for a
# person who changes the steps (needs vf_screens_gallery).
shot_step() {
    [[ -n ${SHOTS:-} ]] || return 0
    shot_number=$((${shot_number:-0} + 1))
    ip netns exec "$1" "${xns_env[@]}" "$build/tests/vf_screens_gallery" --grab-window \
        "$(ip netns exec "$1" "${xns_env[@]}" xdotool search --onlyvisible --name '^Vistafold$' | head -n1)" \
        "$out/step-$(printf %03d "$shot_number")-$2.png" >/dev/null 2>&1 || true
}

# wait_window NS WINDOW full|windowed SECONDS: true once the window manager
# has the window full screen (or no longer).
wait_window() {
    local ns=$1 window=$2 wanted=$3 _ state
    for _ in $(seq $(($4 * 5))); do
        state=$(ip netns exec "$ns" "${xns_env[@]}" timeout 5 xprop -id "$window" _NET_WM_STATE \
            2>/dev/null || true)
        if [[ $state == *_NET_WM_STATE_FULLSCREEN* ]]; then
            [[ $wanted == full ]] && return 0
        else
            [[ $wanted == windowed ]] && return 0
        fi
        sleep 0.2
    done
    return 1
}

# show_up NS WINDOW LOG: after a local show was asked for, waits until it
# started and its window went full screen, which it does once the show's
# screen drew.
show_up() {
    wait_for_count "$3" '\[Gallery\] START local' 1 30 && wait_window "$1" "$2" full 30 || true
    sleep 0.5
}

# A move of the pointer over a show shows its cursor and restarts the
# controls' 7 s (while the show plays); it never brings hidden controls back.
wake_controls() {
    act "$1" "$2" move 600 600
    act "$1" "$2" move 640 500
    sleep 0.4
}

# act_awake NS WINDOW click X Y | key K: as `act` does, after two moves of
# the pointer over the window (wake_controls), all in one run of xdotool:
# the moves restart a show's controls' 7 s, and under load each run of
# xdotool of its own took seconds.
act_awake() {
    local ns=$1 window=$2 verb=$3
    shift 3
    local -a wake=(mousemove --window "$window" 600 600 mousemove --window "$window" 640 500
        sleep 0.3)
    case $verb in
        click) ip netns exec "$ns" "${xns_env[@]}" xdotool "${wake[@]}" \
            mousemove --window "$window" "$1" "$2" click 1 ;;
        key) ip netns exec "$ns" "${xns_env[@]}" xdotool "${wake[@]}" key --window "$window" "$1" ;;
    esac 2>/dev/null || true
}

# The program logs "ROAD <side> controls hidden" when a playing show's
# controls hid, and "... controls shown" when they came back.
readonly controls_line='ROAD [a-z]+ controls (shown|hidden)'

# show_controls NS WINDOW LOG: when the log tells that a show's controls
# hid, a click on the photo brings them back (a click on a hidden control
# lands on the photo too, and does only that), and this waits for them, up
# to 10 s; no click while they are shown, where a click would hide them.
show_controls() {
    local ns=$1 w=$2 log=$3 shown
    [[ $(grep -E "$controls_line" "$log" | tail -n 1) == *hidden ]] || return 0
    shown=$(count_lines "$log" 'ROAD [a-z]+ controls shown')
    act "$ns" "$w" click 400 300
    wait_for_count "$log" 'ROAD [a-z]+ controls shown' $((shown + 1)) 10 || true
}

# The program logs "Dialog <kind> opened" once a dialog's opening has ended
# (its buttons take clicks from then on) and "Dialog <kind> closed" when it
# closed, answered or not.
readonly dialog_opened='\[AppScreens\] Dialog [A-Za-z]+ opened'
readonly dialog_line='\[AppScreens\] Dialog [A-Za-z]+ (opened|closed)'

# dialog_open LOG N: true when the log tells of more than N dialogs opened
# and of no close after the last.
dialog_open() {
    local last
    (($(count_lines "$1" "$dialog_opened") > $2)) || return 1
    last=$(grep -E "$dialog_line" "$1" | tail -n 1)
    [[ $last == *opened ]]
}

# ask_dialog NS WINDOW LOG VERB ARGS...: acts as `act` does (after bringing
# back a show's hidden controls and waking them) until a dialog is open, up
# to 4 times 10 s; false when none opened. Under load a click while the
# window still changes its size is lost, or opens the dialog where the next
# click does not find it, and a show's controls may have hid before the
# click came.
ask_dialog() {
    local ns=$1 w=$2 log=$3 opened _ try
    shift 3
    opened=$(count_lines "$log" "$dialog_opened")
    for try in 1 2 3 4; do
        show_controls "$ns" "$w" "$log"
        act_awake "$ns" "$w" "$@"
        for _ in $(seq 50); do
            dialog_open "$log" "$opened" && return 0
            sleep 0.2
        done
    done
    return 1
}

# answer_dialog NS WINDOW LOG X Y: clicks the open dialog's button at X Y
# until the dialog has closed, up to 3 times 10 s; false when it stayed.
answer_dialog() {
    local ns=$1 w=$2 log=$3 _ try
    shift 3
    for try in 1 2 3; do
        act "$ns" "$w" click "$@"
        for _ in $(seq 50); do
            [[ $(grep -E "$dialog_line" "$log" | tail -n 1) == *closed ]] && return 0
            sleep 0.2
        done
    done
    return 1
}

# end_by_question NS WINDOW LOG "CLOSE_X CLOSE_Y" "OK_X OK_Y" SHOT WHOSE:
# clicks a show's close, waits for its question and answers it with OK;
# WHOSE names the question in the road's messages ("" or "the display's ").
end_by_question() {
    local ns=$1 w=$2 log=$3 close=$4 ok=$5 shot=$6 whose=$7
    # shellcheck disable=SC2086 # each holds two coordinates
    if ask_dialog "$ns" "$w" "$log" click $close; then
        shot_step "$ns" "$shot"
        # shellcheck disable=SC2086
        answer_dialog "$ns" "$w" "$log" $ok ||
            echo "  $road round $round: ${whose:-the }question stayed open" >&2
    else
        echo "  $road round $round: no question opened${whose:+ on the display}" >&2
    fi
}

# sample_process PID: the process's CPU time, all its threads, in clock
# ticks (sample_ticks) and its main thread's nanoseconds on a CPU and in the
# run queue waiting for one (sample_run, sample_queued). Builtins only: a
# fork takes tenths of a second on a loaded machine.
sample_process() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    # The fields after the command's closing parenthesis: utime is the 12th.
    stat=${stat##*) }
    read -ra stat <<<"$stat"
    [[ ${stat[0]} != Z ]] || return 1
    local times
    read -ra times 2>/dev/null <"/proc/$1/schedstat" || return 1
    sample_ticks=$((stat[11] + stat[12]))
    sample_run=${times[0]}
    sample_queued=${times[1]}
}

# thread_states PID: "name state wait ticks" of each thread, ";" between,
# in $thread_line (no subshell: a fork is slow on a loaded machine).
thread_states() {
    local task name stat wait
    thread_line=""
    for task in /proc/"$1"/task/*; do
        read -r name 2>/dev/null <"$task/comm" || continue
        read -r stat 2>/dev/null <"$task/stat" || continue
        wait=""
        # No newline ends it, so read answers false with the text read.
        read -r wait 2>/dev/null <"$task/wchan" || true
        stat=${stat##*) }
        read -ra stat <<<"$stat"
        thread_line+="${name// /_} ${stat[0]} ${wait:-0} $((stat[11] + stat[12]));"
    done
}

# stop_app PID LOG: SIGTERM, then what the program's end says: a crash, a
# hang (the teardown bound) or a warning are counted. Each quit's time is
# written to $out/quits.txt: the log, the time SIGTERM was sent (as the logs
# write times), the milliseconds from it to the end, and, up to the last
# sample (every 0.1 s), the CPU milliseconds of all the program's threads
# and its main thread's milliseconds on a CPU and in the run queue waiting
# for one (the rest of the time it slept or was blocked). With
# QUIT_PROBE_MS=N a quit still running after N ms has each of its threads'
# name, state, kernel wait and CPU ticks written beside its log at every
# sample from then on (LOG.quit-threads), and with QUIT_PROBE_GDB=1 the
# stacks of all its threads once (LOG.quit-stacks; gdb stops the program
# meanwhile, so its quit's time is then longer). QUIT_STRACE=1 traces every
# quit's thread starts and its exit (LOG.quit-strace): the teardown bound's
# watchdog thread starts when the event loop has ended, so its start and
# the exit time the steps the bound covers.
stop_app() {
    local pid=$1 log=$2 status=0
    if kill -0 "$pid" 2>/dev/null; then
        local tracer=""
        if [[ -n ${QUIT_STRACE:-} ]]; then
            strace -f -tt -e trace=clone,clone3,exit_group -o "$log.quit-strace" -p "$pid" \
                2>"$log.quit-strace-attach" &
            tracer=$!
            # SIGTERM once it attached (or after 5 s).
            for _ in $(seq 50); do
                grep -q attached "$log.quit-strace-attach" 2>/dev/null && break
                sleep 0.1
            done
        fi
        local sample_ticks=0 sample_run=0 sample_queued=0
        sample_process "$pid" || true
        local ticks=$sample_ticks run=$sample_run queued=$sample_queued
        local started elapsed sent_at probed=""
        started=${EPOCHREALTIME/[.,]/}
        printf -v sent_at '%(%T)T.%03d' "$((started / 1000000))" "$((started % 1000000 / 1000))"
        kill -TERM "$pid" 2>/dev/null || true
        local _ bound=${STOP_SECONDS:-10} hz
        hz=$(getconf CLK_TCK)
        for _ in $(seq $((bound * 10))); do
            kill -0 "$pid" 2>/dev/null || break
            sample_process "$pid" || true
            elapsed=$(((${EPOCHREALTIME/[.,]/} - started) / 1000))
            if [[ -n ${QUIT_PROBE_MS:-} && $elapsed -ge $QUIT_PROBE_MS ]]; then
                local thread_line
                thread_states "$pid"
                echo "after $elapsed ms, $(((sample_ticks - ticks) * 1000 / hz)) CPU ms:" \
                    "$thread_line" >>"$log.quit-threads"
                if [[ -n ${QUIT_PROBE_GDB:-} && -z $probed ]]; then
                    probed=1
                    timeout 60 gdb -p "$pid" -batch -nx -ex "thread apply all bt 30" \
                        >"$log.quit-stacks" 2>&1
                fi
            fi
            sleep 0.1
        done
        elapsed=$(((${EPOCHREALTIME/[.,]/} - started) / 1000))
        [[ -n $tracer ]] && wait "$tracer" 2>/dev/null
        # Scripts without an output folder (the benchmarks) keep no timings.
        if [[ -n ${out:-} ]]; then
            echo "$(basename "$log") $sent_at $elapsed $(((sample_ticks - ticks) * 1000 / hz))" \
                "$(((sample_run - run) / 1000000)) $(((sample_queued - queued) / 1000000))" \
                >>"$out/quits.txt"
        fi
        if kill -0 "$pid" 2>/dev/null; then
            echo "  $(basename "$log"): did not end within $bound s of SIGTERM" >&2
            kill -KILL "$pid" 2>/dev/null || true
            road_crashes=$((road_crashes + 1))
        fi
    fi
    wait "$pid" 2>/dev/null || status=$?
    note_end "$status" "$log"
}

# note_end STATUS LOG: a death by a signal is a crash; so is an abort the
# log tells of. A quit cut short by the teardown bound is counted apart. Only
# what the last start wrote is read (a log may hold several starts).
note_end() {
    local status=$1 log=$2 lines
    local fault="malloc|double free|corrupted|Sanitizer|runtime error:"
    lines=$(tail -c +$((${log_start[$log]:-0} + 1)) "$log" 2>/dev/null || true)
    if [[ $status -ge 128 ]] || grep -qE "$fault" <<<"$lines"; then
        echo "  $(basename "$log"): ended with status $status" >&2
        grep -E "$fault" <<<"$lines" | head -n 3 >&2 || true
        road_crashes=$((road_crashes + 1))
    elif grep -q "did not close in time" <<<"$lines"; then
        echo "  $(basename "$log"): ended by the teardown bound" >&2
        road_bounded=$((road_bounded + 1))
    fi
}

# Whether the program still runs; a dead one is counted and its status read.
still_running() {
    local pid=$1 log=$2
    kill -0 "$pid" 2>/dev/null && return 0
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    note_end "$status" "$log"
    return 1
}

count_warnings() {
    local log=$1 n
    n=$(grep -cE "$warning_pattern" "$log" || true)
    if [[ $n -gt 0 ]]; then
        echo "  $(basename "$log"): $n QML warnings, the first:" >&2
        grep -E "$warning_pattern" "$log" | head -n 3 >&2
        road_warnings=$((road_warnings + n))
    fi
}

report_road() {
    local road=$1 done_rounds=$2
    echo "road $road ($renderer): $done_rounds rounds, $road_crashes crashes," \
        "$road_warnings warnings, $road_undriven not driven, $road_bounded teardown-bound"
    if [[ $road_crashes -ne 0 || $road_warnings -ne 0 || $road_undriven -ne 0 ||
        $road_bounded -ne 0 || $done_rounds -lt $rounds ]]; then
        failed=1
    fi
    road_crashes=0
    road_warnings=0
    road_undriven=0
    road_bounded=0
}

# One round of a road in a running program; false when it died.
round_welcome() {
    act "$1" "$2" click $welcome_close
    sleep 1
}

round_back() {
    local ns=$1 w=$2
    act "$ns" "$w" click $nav_settings
    sleep 0.8
    act "$ns" "$w" scroll 520 400
    sleep 0.5
    act "$ns" "$w" click $settings_network_log
    sleep 0.8
    act "$ns" "$w" click $page_back
    sleep 0.8
    act "$ns" "$w" click $nav_about
    sleep 0.8
    act "$ns" "$w" click $about_licences
    sleep 0.8
    act "$ns" "$w" click $page_back
    sleep 0.8
    act "$ns" "$w" click $nav_settings
    sleep 0.8
    act "$ns" "$w" scroll 520 400
    sleep 0.5
    act "$ns" "$w" click $settings_welcome_again
    sleep 0.8
    act "$ns" "$w" click $welcome_close
    sleep 0.8
}

# A local show from the hidden section's "This Device": paused, the
# interval set, a step each way, Fade chosen, a step, out of full screen
# and ended.
round_local() {
    local ns=$1 w=$2 log=$3
    act "$ns" "$w" click $show_more
    sleep 1
    shot_step "$ns" local1
    act "$ns" "$w" click $this_device
    # The show's window goes full screen once its screen drew.
    show_up "$ns" "$w" "$log"
    shot_step "$ns" local2
    act "$ns" "$w" key space
    wake_controls "$ns" "$w"
    act "$ns" "$w" click $show_interval
    sleep 0.8
    shot_step "$ns" local3
    act "$ns" "$w" click $interval_set
    sleep 0.5
    shot_step "$ns" local4
    act "$ns" "$w" key Right
    sleep 0.5
    shot_step "$ns" local5
    act "$ns" "$w" key Left
    sleep 0.5
    shot_step "$ns" local6
    wake_controls "$ns" "$w"
    act "$ns" "$w" click $show_transition
    sleep 0.8
    shot_step "$ns" local7
    act "$ns" "$w" click ${transition_choices[0]}
    sleep 0.5
    shot_step "$ns" local8
    act "$ns" "$w" key Right
    sleep 0.5
    shot_step "$ns" local9
    act "$ns" "$w" key f
    wait_window "$ns" "$w" windowed 20 || true
    sleep 0.5
    shot_step "$ns" local10
    if ask_dialog "$ns" "$w" "$log" key Escape; then
        shot_step "$ns" local11
        answer_dialog "$ns" "$w" "$log" $end_show_ok ||
            echo "  $(basename "$log"): \"End show?\" stayed open" >&2
    else
        echo "  $(basename "$log"): no \"End show?\" opened" >&2
    fi
    wait_for_count "$log" '\[Gallery\] STOP local' 1 20 || true
    shot_step "$ns" local12
}

# run_single_road ROAD: the roads of one program on one display.
run_single_road() {
    local road=$1 round=0
    local work
    work=$(mktemp -d "$out/$road.XXXX")
    xns_start "vfst-$road-$$" 1280x1024 "$work"
    local ns=$xns_name log pid
    case $road in
        welcome | local)
            # A start each round: a first one for the welcome, whose × closes
            # it; the home page as it first shows for the local show.
            for round in $(seq "$rounds"); do
                log="$work/app-$round.log"
                rm -rf "$work/home"
                make_home "$work/home" "$([[ $road == welcome ]] && echo fresh || echo done)"
                if ! start_app "$ns" "$work/home" "$log" home; then
                    echo "  $(basename "$log"): the program did not come up" \
                        "(last line: $(tail -n 1 "$log" | cut -c 1-120))" >&2
                    road_undriven=$((road_undriven + 1))
                    still_running "$app_pid" "$log" || true
                    kill -KILL "$app_pid" 2>/dev/null || true
                    continue
                fi
                "round_$road" "$ns" "$app_window" "$log"
                still_running "$app_pid" "$log" && stop_app "$app_pid" "$log"
                count_warnings "$log"
                # The welcome closed: its × completes it.
                if [[ $road == welcome ]] && ! grep -q '"welcome_completed": *true' \
                    "$work/home/.local/share/Tarnwell/Vistafold/settings.json"; then
                    echo "  $(basename "$log"): the welcome was not closed" >&2
                    road_undriven=$((road_undriven + 1))
                fi
                # The local show started and ended.
                if [[ $road == local ]] && ! { grep -q "\[Gallery\] START local" "$log" &&
                    grep -q "\[Gallery\] STOP local" "$log"; }; then
                    echo "  $(basename "$log"): no local show started and ended" >&2
                    road_undriven=$((road_undriven + 1))
                fi
            done
            ;;
        back | transition)
            make_home "$work/home" done
            log="$work/app.log"
            local started=1
            if ! start_app "$ns" "$work/home" "$log" home; then
                # No window to drive: the road's rounds are not made (its
                # report then has fewer rounds than asked, which fails it).
                echo "  $(basename "$log"): the program did not come up" >&2
                road_undriven=$((road_undriven + 1))
                started=""
            fi
            pid=$app_pid
            if [[ -n $started && $road == transition ]]; then
                act "$ns" "$app_window" click $show_more
                sleep 1
                act "$ns" "$app_window" click $this_device
                show_up "$ns" "$app_window" "$log"
                if ! grep -q '\[Gallery\] START local' "$log"; then
                    echo "  $(basename "$log"): the show for the transition choices did not start" >&2
                    road_undriven=$((road_undriven + 1))
                fi
                act "$ns" "$app_window" key space
            fi
            local done_rounds=0
            for round in $(seq "$rounds"); do
                [[ -n $started ]] || break
                case $road in
                    back) round_back "$ns" "$app_window" ;;
                    transition)
                        wake_controls "$ns" "$app_window"
                        act "$ns" "$app_window" click $show_transition
                        sleep 0.7
                        act "$ns" "$app_window" click ${transition_choices[$((round % 4))]}
                        sleep 0.6
                        ;;
                esac
                if ! still_running "$pid" "$log"; then
                    # Started again, so that the rest of the rounds still count.
                    if ! start_app "$ns" "$work/home" "$log" home; then
                        echo "  $(basename "$log"): the program did not come up again" >&2
                        road_undriven=$((road_undriven + 1))
                        started=""
                    fi
                    pid=$app_pid
                fi
                done_rounds=$round
            done
            round=$done_rounds
            still_running "$pid" "$log" && stop_app "$pid" "$log"
            count_warnings "$log"
            ;;
    esac
    xns_stop
    report_road "$road" "$round"
}

# pair_homes HOME_A ADDRESS_A HOME_B ADDRESS_B: each HOME's settings list
# the other as a paired device at its address, by the fingerprint its own
# first start made.
pair_homes() {
    python3 - "$@" <<'PY'
import json, os, secrets, sys
home_a, ip_a, home_b, ip_b = sys.argv[1:5]
def path(home):
    return os.path.join(home, ".local/share/Tarnwell/Vistafold/settings.json")
sides = [(home_a, ip_a, "Source"), (home_b, ip_b, "Display")]
settings = [json.load(open(path(h))) for h, _, _ in sides]
# A record's pair id is the id of the record the other side keeps of it.
ids = [secrets.token_hex(16), secrets.token_hex(16)]
for mine, other in ((0, 1), (1, 0)):
    s = settings[mine]
    s.update({"alias": sides[mine][2], "welcome_completed": True, "autostart": False,
              "multicast_scan": False, "mdns_scan": False, "full_net_scan": False})
    s["devices"] = [json.dumps({
        "id": ids[mine], "fingerprint": settings[other]["fingerprint"],
        "ip": sides[other][1], "port": 41287, "alias": sides[other][2],
        "deviceType": "linux", "deviceModel": None, "pairId": ids[other],
        "allowStartShow": True, "allowControlShow": True, "hideDevice": False,
        "editedAlias": None})]
for (home, _, _), s in zip(sides, settings):
    with open(path(home), "w") as f:
        json.dump(s, f)
    os.chmod(path(home), 0o600)
PY
}

# first_start NS HOME: the program's first start, headless, makes the
# identity and the settings file; it is ended once the file holds them.
first_start() {
    local ns=$1 home=$2 pid _
    ip netns exec "$ns" env HOME="$home" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
        QT_QPA_PLATFORM=offscreen "$app" >"$home/first-start.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        grep -q '"fingerprint"' "$home/.local/share/Tarnwell/Vistafold/settings.json" \
            2>/dev/null && break
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# join_namespaces NS_A IP_A NS_B IP_B: makes the two network namespaces,
# joined by a veth pair named vf0 on both sides, with these addresses and
# the multicast route through it.
join_namespaces() {
    local ns_a=$1 ip_a=$2 ns_b=$3 ip_b=$4 ns
    for ns in "$ns_a" "$ns_b"; do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
    done
    ip -n "$ns_a" link add vf0 type veth peer name vfpeer netns "$ns_b"
    ip -n "$ns_b" link set vfpeer name vf0
    ip -n "$ns_a" addr add "$ip_a/24" dev vf0
    ip -n "$ns_b" addr add "$ip_b/24" dev vf0
    for ns in "$ns_a" "$ns_b"; do
        ip -n "$ns" link set vf0 up
        ip -n "$ns" route add 224.0.0.0/4 dev vf0
    done
}

# count_lines LOG PATTERN: how many lines of the log match (0 without one).
count_lines() {
    local n
    n=$(grep -cE "$2" "$1" 2>/dev/null || true)
    echo "${n:-0}"
}

# wait_for_count LOG PATTERN N SECONDS: true once the log has N such lines.
wait_for_count() {
    local log=$1 pattern=$2 wanted=$3 seconds=$4 _
    for _ in $(seq $((seconds * 5))); do
        [[ $(count_lines "$log" "$pattern") -ge $wanted ]] && return 0
        sleep 0.2
    done
    return 1
}

# The side acted on: its namespace and client environment.
use_side() {
    if [[ $1 == a ]]; then
        side_ns=$ns_a
        xns_env=("${env_a[@]}")
    else
        side_ns=$ns_b
        xns_env=("${env_b[@]}")
    fi
}

# start_side a|b: that side's program, until it came up (at most 3 starts):
# a start that did not come up is counted as not driven, its log's last
# lines kept in $out/not-up.txt, and the program killed and started again,
# so that the road's later rounds are still made. False when none came up.
start_side() {
    use_side "$1"
    local home="$work/home-$1" log="$work/app-$1.log" try up=""
    for try in 1 2 3; do
        if start_app "$side_ns" "$home" "$log" home; then
            up=1
            break
        fi
        echo "  $(basename "$log"): the program did not come up" \
            "(last line: $(tail -n 1 "$log" | cut -c 1-120))" >&2
        road_undriven=$((road_undriven + 1))
        { echo "== $log, start $try:"; tail -n 5 "$log"; } >>"$out/not-up.txt" 2>/dev/null
        if still_running "$app_pid" "$log"; then
            kill -KILL "$app_pid" 2>/dev/null || true
            wait "$app_pid" 2>/dev/null || true
        fi
    done
    if [[ $1 == a ]]; then
        pid_a=$app_pid window_a=$app_window
    else
        pid_b=$app_pid window_b=$app_window
    fi
    [[ -n $up ]]
}

# list_display TRIES [first|again [FOUND REACHED]]: until the source lists
# the display. Each try clicks the source's refresh (the first try of
# "first" waits for the source's own checks at its start instead) and
# waits, up to 30 s, for what the source's log tells of the display: a
# discovery beyond FOUND (listed=found), or its probe's failure, when a
# display still busy with its own start answered too late, which makes the
# next try. Told "again", the display answering the source's check beyond
# REACHED counts too (listed=reached): a display still answering while it
# quit passed the source's check after the show's end, so the source kept
# it listed and finds nothing new. FOUND and REACHED are the counts before
# the display started again (default: now). False when no try listed it.
list_display() {
    local tries=$1 how=${2:-again} try failed=0 deadline
    local found=${3:-$(count_lines "$log_a" 'Discovered Display')}
    local reached=${4:-$(count_lines "$log_b" 'GET /[^ ]*/info from 10\.88\.0\.1 -> 200')}
    [[ $how == first ]] && found=0
    listed=""
    for try in $(seq "$tries"); do
        if [[ $try -gt 1 || $how != first ]]; then
            failed=$(count_lines "$log_a" 'No info from 10\.88\.0\.2')
            use_side a
            # A refresh while the source's last scan still ends is lost.
            [[ $try -gt 1 ]] && sleep 1
            act "$side_ns" "$window_a" click $nearby_refresh
        fi
        deadline=$((SECONDS + 30))
        while ((SECONDS < deadline)); do
            if (($(count_lines "$log_a" 'Discovered Display') > found)); then
                listed=found
                return 0
            fi
            if [[ $how == again ]] &&
                (($(count_lines "$log_b" 'GET /[^ ]*/info from 10\.88\.0\.1 -> 200') > reached)); then
                listed=reached
                return 0
            fi
            (($(count_lines "$log_a" 'No info from 10\.88\.0\.2') > failed)) && break
            sleep 0.2
        done
    done
    return 1
}

# run_remote_road ROAD: a source and a display, paired, on two displays of
# two namespaces joined by veth; each round the source starts a show on the
# display from its tile and the show ends as the road says.
run_remote_road() {
    local road=$1 round done_rounds=0
    work=$(mktemp -d "$out/$road.XXXX")
    ns_a="vfsa-$road-$$" ns_b="vfsb-$road-$$"
    join_namespaces "$ns_a" 10.88.0.1 "$ns_b" 10.88.0.2
    mkdir -p "$work/x-a" "$work/x-b" "$work/home-a" "$work/home-b"
    chmod 700 "$work/home-a" "$work/home-b"
    xns_in_namespace "$ns_a" 1280x1024 "$work/x-a"
    env_a=("${xns_env[@]}")
    xns_in_namespace "$ns_b" 1280x1024 "$work/x-b"
    env_b=("${xns_env[@]}")
    first_start "$ns_a" "$work/home-a"
    first_start "$ns_b" "$work/home-b"
    pair_homes "$work/home-a" 10.88.0.1 "$work/home-b" 10.88.0.2
    python3 "$root/tests/screens/recent_library.py" selection "$work/home-a" \
        "$work/home-a/.local/share/Tarnwell/Vistafold" >/dev/null
    local log_a="$work/app-a.log" log_b="$work/app-b.log"
    local started ended drawn pressed try listed planned=$rounds
    # The display is found at its stored address by the source's first
    # checks; its tile is in the list a moment later.
    if start_side b && start_side a; then
        list_display 4 first || echo "  $road: the source did not find the display" >&2
        sleep 1
    else
        planned=0
    fi
    for round in $(seq "$planned"); do
        started=$(count_lines "$log_b" '\[Gallery\] START')
        ended=$(count_lines "$log_a" '\[Gallery\] STOP')
        drawn=$(count_lines "$log_b" 'ROAD show window full screen drawn')
        pressed=$(count_lines "$log_a" 'ROAD source start pressed')
        use_side a
        # Under load a click before the list has settled is lost: again
        # until the source tells the tile was pressed. A display too busy
        # to answer the source's check after the last show left the list:
        # a refresh finds it again.
        for try in 1 2 3; do
            act "$side_ns" "$window_a" click $peer_tile
            wait_for_count "$log_a" 'ROAD source start pressed' $((pressed + 1)) 10 && break
            list_display 2 && sleep 1
            use_side a
        done
        shot_step "$side_ns" "$road-$round-start"
        if ! wait_for_count "$log_b" '\[Gallery\] START' $((started + 1)) 40; then
            echo "  $road round $round: the display did not start a show" >&2
            road_undriven=$((road_undriven + 1))
            break
        fi
        # The first pictures on both screens.
        sleep 2.5
        shot_step "$side_ns" "$road-$round-remote"
        local bound=20
        case $road in
            remote-end)
                end_by_question "$side_ns" "$window_a" "$log_a" "$remote_end" "$end_show_ok" \
                    "$road-$round-question" ""
                ;;
            display-end)
                use_side b
                # The display's question sits in the middle of its full
                # screen: its close is clicked once the show drew full screen.
                wait_for_count "$log_b" 'ROAD show window full screen drawn' $((drawn + 1)) 20 ||
                    echo "  $road round $round: the display's show did not draw full screen" >&2
                end_by_question "$side_ns" "$window_b" "$log_b" "$display_close" \
                    "$display_end_ok" "$road-$round-display-question" "the display's "
                ;;
            display-term)
                stop_app "$pid_b" "$log_b"
                pid_b=""
                ;;
            display-gone)
                kill -KILL "$pid_b" 2>/dev/null || true
                wait "$pid_b" 2>/dev/null || true
                pid_b=""
                # The source's peer-loss clock ends the show after 30 s.
                bound=50
                ;;
        esac
        if ! wait_for_count "$log_a" '\[Gallery\] STOP' $((ended + 1)) "$bound"; then
            echo "  $road round $round: the source's show did not end" >&2
            road_undriven=$((road_undriven + 1))
        fi
        sleep 1.5
        shot_step "$ns_a" "$road-$round-ended"
        if ! still_running "$pid_a" "$log_a"; then
            break
        fi
        if [[ $road == display-term || $road == display-gone ]]; then
            # The display again, and found again by the source.
            local served found_before reached_before
            served=$(count_lines "$log_b" '\[Server\] Server started')
            found_before=$(count_lines "$log_a" 'Discovered Display')
            reached_before=$(count_lines "$log_b" 'GET /[^ ]*/info from 10\.88\.0\.1 -> 200')
            start_side b || break
            # The source's refresh finds the display only once the display's
            # server listens, which under load comes well after its window.
            wait_for_count "$log_b" '\[Server\] Server started' $((served + 1)) 30 || true
            if ! list_display 4 again "$found_before" "$reached_before"; then
                echo "  $road round $round: the source did not find the display again" >&2
                road_undriven=$((road_undriven + 1))
                break
            fi
            [[ $listed == reached ]] && echo "  $road round $round: the display stayed listed while it quit"
            sleep 1
        elif ! still_running "$pid_b" "$log_b"; then
            break
        fi
        done_rounds=$round
    done
    still_running "$pid_a" "$log_a" && stop_app "$pid_a" "$log_a"
    [[ -n $pid_b ]] && still_running "$pid_b" "$log_b" && stop_app "$pid_b" "$log_b"
    count_warnings "$log_a"
    count_warnings "$log_b"
    xns_stop
    ip netns delete "$ns_a" 2>/dev/null || true
    ip netns delete "$ns_b" 2>/dev/null || true
    report_road "$road" "$done_rounds"
}
