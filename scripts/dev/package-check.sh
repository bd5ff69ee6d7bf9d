#!/usr/bin/env bash
# The Debian package on a clean Debian 12: makes a fresh root with
# debootstrap (or unpacks a tar of one), installs the .deb there with
# apt-get, starts `vistafold` from another folder as a user of that root,
# under Xvfb, inside a network namespace of its own, takes a screenshot of
# its home page, quits it with Ctrl+Q, lists the package's files and
# removes it again, looking for leftovers.
#
#   sudo scripts/dev/package-check.sh [the .deb] [output folder]
#
# VF_PKG_ROOT_TAR=<tar of a debootstrap root> skips debootstrap.
# VF_PKG_KEEP_ROOT=1 keeps the root afterwards.
# VF_PKG_APT_ARCHIVES=<folder of .debs> (e.g. /var/cache/apt/archives) puts
# already downloaded packages in the root's apt cache; apt still checks each
# against the archive's index and fetches what does not match.
# Needs root, debootstrap, Xvfb, xdotool, xprop and xwd (scripts/packages.txt).
#
# Nothing here reaches the machine's network but apt-get fetching packages
# in the new root: no service starts there during the install (a
# policy-rc.d refuses every start), and the program runs only inside the
# namespace, which has nothing but its loopback. The root's mounts (proc,
# sys, dev) live in a mount namespace of their own and end with it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root_dir="$(cd "$here/../.." && pwd)"
deb=$(realpath "${1:-$(ls -t "$root_dir"/build-package/vistafold_*.deb | head -n1)}")
out=$(realpath -m "${2:-/tmp/vistafold-package-check}")
[[ $(id -u) -eq 0 ]] || { echo "needs root" >&2; exit 1; }
for tool in debootstrap ip Xvfb xdotool xprop xwd unshare; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d /tmp/vf-pkgcheck.XXXXXX)
root="$work/root"
# shellcheck source=../lib/xvfb-netns.sh
source "$here/../lib/xvfb-netns.sh"
cleanup() {
    xns_stop
    if [[ -z ${VF_PKG_KEEP_ROOT:-} ]]; then
        rm -rf "$work"
    else
        echo "root kept in $root"
    fi
}
trap cleanup EXIT

step() { echo "== $*"; }

# Runs a command inside the root, with proc, sys and dev mounted in a mount
# namespace that ends with the command; in_ns_root does it inside the
# network namespace.
chroot_script='root=$1; shift
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" "$@"'
in_root() {
    unshare --mount --propagation private -- sh -c "$chroot_script" in_root "$root" "$@"
}
in_ns_root() {
    ip netns exec "$ns" unshare --mount --propagation private -- \
        sh -c "$chroot_script" in_ns_root "$root" "$@"
}

step "a fresh Debian 12 root"
mkdir -p "$root"
if [[ -n ${VF_PKG_ROOT_TAR:-} ]]; then
    tar -C "$root" -xf "$VF_PKG_ROOT_TAR"
    echo "unpacked from $VF_PKG_ROOT_TAR"
else
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$out/debootstrap.log"
fi
grep PRETTY_NAME "$root/etc/os-release"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The suites an installed Debian 12 has (debootstrap writes only the first).
cat >"$root/etc/apt/sources.list" <<'EOF'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
if [[ -n ${VF_PKG_APT_ARCHIVES:-} ]]; then
    cp "$VF_PKG_APT_ARCHIVES"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
fi
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
cp "$deb" "$root/tmp/"
before=$(in_root dpkg-query -W -f '${Package}\n' | wc -l)
echo "$before packages before"

step "apt-get install ./$(basename "$deb")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >"$out/apt-update.log"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./tmp/$(basename "$deb")" \
    >"$out/apt-install.log" 2>&1 || { tail -n 30 "$out/apt-install.log"; exit 1; }
in_root apt-get clean
grep -E "^(Setting up vistafold|[0-9]+ upgraded)" "$out/apt-install.log"
in_root dpkg-query -W -f '${Package} ${Version} ${Status}\n' vistafold
in_root dpkg-query -W -f '${Depends}\n' vistafold | fold -s -w 100

step "dpkg -L vistafold (the desktop's files)"
in_root dpkg -L vistafold >"$out/dpkg-L.txt"
grep -E "applications/|hicolor/.*/apps/|metainfo/|firewalld/|ufw/|/bin/|vistafold/(lumenhost|data/)" "$out/dpkg-L.txt"

step "the program from another folder, as a user, in a network namespace of its own"
in_root useradd --create-home --shell /bin/sh viewer
in_root mkdir -p /srv/elsewhere
in_root runuser -u viewer -- sh -c 'cd /srv && vistafold --version && vistafold --help | head -n 3'
xns_start "vf-pkgcheck-$$" 1024x720 "$work" no-wm
ns=$xns_name
display=$xns_display
echo "namespace $ns: $(ip -n "$ns" -brief link | tr -s ' ' | tr '\n' ' ')"
# X11's abstract socket belongs to the namespace, so the program in the root
# reaches this server, and nothing outside the namespace does.
ip netns exec "$ns" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DISPLAY="$display" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
    unshare --mount --propagation private -- sh -c "$chroot_script" run "$root" \
    runuser -u viewer -- sh -c \
    "cd /srv/elsewhere && export HOME=/home/viewer XDG_RUNTIME_DIR=/tmp && exec vistafold -v" \
    >"$out/vistafold.log" 2>&1 &
app=$!
xns_pids+=("$app")
x() { ip netns exec "$ns" env DISPLAY="$display" "$@"; }
window=$(x timeout 30 xdotool search --sync --onlyvisible --name '^Vistafold$' | head -n1)
echo "window $window: $(x xprop -id "$window" WM_CLASS)"
# The themed icon brings every installed size; the bundled fallback only 256.
echo "window icon sizes: $(x xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' |
    tr -d 'Icon()' | tr -s ' ' | paste -sd, -)"
for _ in $(seq 100); do
    grep -q "Home page shown" "$out/vistafold.log" && break
    sleep 0.2
done
grep -m1 -o "Home page shown.*" "$out/vistafold.log"
# The autostart entry is written 2 s after the start.
sleep 4
shoot() {
    x xwd -root -silent >"$work/screen.xwd"
    python3 "$here/xwd2png.py" "$work/screen.xwd" "$out/$1.png"
    echo "screenshot $out/$1.png"
}
# A first start: the welcome over the home page; its close button (the
# window's top right corner) leaves the home page.
shoot first-start
width=$(x xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
x xdotool mousemove --window "$window" $((width - 28)) 28 click 1
sleep 2
shoot home
echo "autostart entry: $(grep '^Exec=' "$root/home/viewer/.config/autostart/Vistafold.desktop")"
x xdotool windowfocus --sync "$window" key ctrl+q
status=0
wait "$app" || status=$?
xns_pids=("${xns_pids[@]/$app/}")
echo "vistafold ended with $status"
if grep -E "qrc:.*(Error|Warning|TypeError)|QML.*(warning|error)|Unable to assign|is not a type" \
    "$out/vistafold.log"; then
    echo "QML warnings in $out/vistafold.log" >&2
    exit 1
fi

step "the firewall profiles as firewalld and ufw read them"
# Fetched in the machine's namespace, installed and run inside the network
# namespace: whatever their scripts do to a firewall stays there.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --download-only firewalld ufw \
    >"$out/apt-firewalls.log" 2>&1
in_ns_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q firewalld ufw \
    >>"$out/apt-firewalls.log" 2>&1 || { tail -n 20 "$out/apt-firewalls.log"; exit 1; }
in_ns_root firewall-offline-cmd --info-service=vistafold
in_ns_root ufw app info Vistafold
in_ns_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q firewalld ufw \
    >>"$out/apt-firewalls.log" 2>&1

step "apt-get remove --purge vistafold"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q vistafold \
    >"$out/apt-remove.log" 2>&1
grep -E "^(Removing|Purging) " "$out/apt-remove.log"
left=0
while read -r path; do
    if [[ ! -d $root$path && ( -e $root$path || -L $root$path ) ]]; then
        echo "left behind: $path"
        left=1
    fi
done <"$out/dpkg-L.txt"
[[ -d $root/usr/lib/firewalld || -d $root/etc/ufw ]] && echo "left behind: a firewall folder" && left=1
[[ $left -eq 0 ]] && echo "no file of the package is left"
[[ $status -eq 0 && $left -eq 0 ]]
